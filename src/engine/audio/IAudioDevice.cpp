/*
 * Holds the installed output device, with a static headless one to fall back on, so Current always
 * has a device to return. Silence reaches a device as blocks of zeros unless it overrides that, as
 * the headless one does to count frames directly.
 */
#include "engine/audio/IAudioDevice.h"

#include <algorithm>

namespace Engine {

namespace {

std::shared_ptr<IAudioDevice>& Installed() {
    static std::shared_ptr<IAudioDevice> device;
    return device;
}

}  // namespace

IAudioDevice& IAudioDevice::Current() {
    static HeadlessAudioDevice headless;
    auto& installed = Installed();
    return installed ? *installed : headless;
}

void IAudioDevice::SetCurrent(std::shared_ptr<IAudioDevice> device) {
    Installed() = std::move(device);
}

void IAudioDevice::SubmitSilence(std::size_t frames) {
    static const std::vector<float> zeros(2 * 1024, 0.0f);
    while (frames > 0) {
        std::size_t n = std::min(frames, zeros.size() / 2);
        Submit(std::span<const float>(zeros.data(), 2 * n));
        frames -= n;
    }
}

void HeadlessAudioDevice::SubmitSilence(std::size_t frames) {
    _consumedFrames += static_cast<std::int64_t>(frames);
    // Counted in floats, two per frame. The inner min keeps the unsigned subtraction from
    // wrapping: with a limit of 100 frames and 150 floats held, room is 50.
    std::size_t room = _captureLimit * 2 - std::min(_captureLimit * 2, _captured.size());
    _captured.insert(_captured.end(), std::min(room, 2 * frames), 0.0f);
}

void HeadlessAudioDevice::Submit(std::span<const float> frames) {
    _consumedFrames += static_cast<std::int64_t>(frames.size() / 2);
    std::size_t room = _captureLimit * 2 - std::min(_captureLimit * 2, _captured.size());
    std::size_t keep = std::min(room, frames.size());
    _captured.insert(_captured.end(), frames.begin(), frames.begin() + keep);
}

void HeadlessAudioDevice::Capture(std::size_t maxFrames) {
    _captureLimit = maxFrames;
    _captured.clear();
}

}  // namespace Engine
