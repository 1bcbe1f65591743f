#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/content/AudioClip.h"

namespace Engine {

// Decodes an Ogg Vorbis file (libvorbisfile) from memory, mono or stereo. The
// input is untrusted: the stream's declared length is checked against
// MAX_DECODED_BYTES before the samples are allocated, and the decoding stops
// there whatever the stream claims. Any fault (not Ogg Vorbis, a corrupt or
// truncated stream, a format the mixer cannot play) raises FormatException
// "<what>: <reason>.". Any thread.
class VorbisReader {
public:
    // `maxDecodedBytes` bounds the decoded samples (tests pass a small one).
    static AudioSamples Read(std::span<const std::uint8_t> bytes, const std::string& what,
                             std::size_t maxDecodedBytes = AudioSamples::MAX_DECODED_BYTES);
};

}  // namespace Engine
