#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/content/AudioClip.h"

namespace Engine {

// Decodes a RIFF WAVE file: integer PCM of 8, 16, 24 or 32 bits and IEEE float
// of 32 or 64 bits (plain or in the extensible header), mono or stereo, at any
// rate AudioSamples allows. The input is untrusted: every chunk size is checked
// against the bytes left and the decoded size against MAX_DECODED_BYTES before
// anything is allocated. Any fault raises FormatException
// "<what>: <reason> at offset <n>." (or without an offset where none applies).
// Any thread.
class WavReader {
public:
    // `maxDecodedBytes` bounds the decoded samples (tests pass a small one).
    static AudioSamples Read(std::span<const std::uint8_t> bytes, const std::string& what,
                             std::size_t maxDecodedBytes = AudioSamples::MAX_DECODED_BYTES);
};

}  // namespace Engine
