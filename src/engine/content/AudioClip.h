#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace Engine {

// Decoded sound as the mixer plays it: interleaved 16-bit frames of one or two
// channels at the file's own rate (the mixer resamples to the device's).
struct AudioSamples {
    // Bounds for files from outside: what a decoder may allocate, and the rates
    // and channel counts the mixer handles.
    static constexpr std::size_t MAX_DECODED_BYTES = std::size_t{128} << 20;
    static constexpr int MAX_CHANNELS = 2;
    static constexpr int MIN_FREQUENCY = 1000;
    static constexpr int MAX_FREQUENCY = 192000;

    int channels = 1;
    int frequency = 44100;
    std::vector<std::int16_t> data;

    std::size_t frameCount() const { return data.size() / static_cast<std::size_t>(channels); }
    // The frames that `maxBytes` holds at `channels` channels.
    static std::size_t MaxFrames(int channels, std::size_t maxBytes);
};

// A sound asset: a WAV or Ogg Vorbis file from the resources or a bundle,
// decoded once on load, or samples made by code. Any number of sources play it
// at once; only a live reload changes it (ReplaceContent). Main thread only.
class AudioClip : public Object {
public:
    // Raises ArgumentException for a channel count or rate the mixer cannot
    // play, or samples that are not whole frames.
    AudioClip(std::string name, AudioSamples samples);

    int channels() const { return _samples.channels; }
    int frequency() const { return _samples.frequency; }
    // Frames (one sample per channel each).
    std::int32_t samples() const { return static_cast<std::int32_t>(_samples.frameCount()); }
    float length() const;
    const AudioSamples& data() const { return _samples; }
    // A live reload's new version of the file, under every source that plays
    // it: a source past the new end stops (or loops) in its next frame.
    void ReplaceContent(AudioClip&& newVersion) { _samples = std::move(newVersion._samples); }

    std::string TypeName() const override { return "AudioClip"; }

private:
    AudioSamples _samples;
};

}  // namespace Engine
