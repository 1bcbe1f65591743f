/*
 * Checks decoded samples before a clip is named, and converts between bytes, frames and seconds.
 */
#include "engine/content/AudioClip.h"

#include "base/Exceptions.h"

namespace Engine {

std::size_t AudioSamples::MaxFrames(int channels, std::size_t maxBytes) {
    // The division drops a partial frame: 10 bytes of stereo give 2 frames. channels must not be
    // 0.
    return maxBytes / (sizeof(std::int16_t) * static_cast<std::size_t>(channels));
}

AudioClip::AudioClip(std::string name, AudioSamples samples) : _samples(std::move(samples)) {
    // Comes first because the whole-frame test below and frameCount both divide by the channel
    // count.
    if (_samples.channels < 1 || _samples.channels > AudioSamples::MAX_CHANNELS)
        throw Vorn::ArgumentOutOfRangeException("channels");
    if (_samples.frequency < AudioSamples::MIN_FREQUENCY ||
        _samples.frequency > AudioSamples::MAX_FREQUENCY)
        throw Vorn::ArgumentOutOfRangeException("frequency");
    if (_samples.data.size() % static_cast<std::size_t>(_samples.channels) != 0)
        throw Vorn::ArgumentException("The samples are not whole frames.", "samples");
    SetName(std::move(name));
}

float AudioClip::length() const {
    // Dividing in double keeps frame counts above 16777216 exact.
    return static_cast<float>(static_cast<double>(_samples.frameCount()) / _samples.frequency);
}

}  // namespace Engine
