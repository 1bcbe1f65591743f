#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <span>

#include "engine/audio/IAudioDevice.h"

namespace Engine::Windowed {

// The speakers: SDL's default output in stereo float, fed the engine's mixed
// frames through SDL's queue (SDL plays them on its own thread). A short lead
// of silence is queued whenever the queue runs dry, and a backlog beyond
// MAX_QUEUED_SECONDS (a stalled frame loop) is dropped, so that what is heard
// stays close to the game's moment. Main thread only.
class SdlAudioDevice : public IAudioDevice {
public:
    static constexpr double LEAD_SECONDS = 0.05;
    static constexpr double MAX_QUEUED_SECONDS = 0.25;

    // The default output, or null (with a warning logged: the game then plays
    // silently) when SDL finds none.
    static std::shared_ptr<SdlAudioDevice> Open();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int sampleRate() const override { return _sampleRate; }
    void Submit(std::span<const float> frames) override;

    // Bytes waiting in SDL's queue.
    std::size_t queuedBytes() const;

private:
    SdlAudioDevice(SDL_AudioDeviceID device, int sampleRate)
        : _device(device), _sampleRate(sampleRate) {}

    SDL_AudioDeviceID _device;
    int _sampleRate;
    bool _queueFailed = false;
};

}  // namespace Engine::Windowed
