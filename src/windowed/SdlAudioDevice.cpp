/*
 * Plays the engine's mixed sound by pushing it into SDL's audio queue. Open starts the audio
 * subsystem and the device, undoing the first if the second fails, and the destructor closes both
 * again. Submit looks at the bytes still queued before it adds more, which keeps the delay between
 * a lower and an upper bound.
 */
#include "windowed/SdlAudioDevice.h"

#include <string>
#include <vector>

#include "engine/Debug.h"

namespace Engine::Windowed {

namespace {

// One stereo frame is 8 bytes; byte counts built from it never split a frame.
constexpr std::size_t FRAME_BYTES = 2 * sizeof(float);

}  // namespace

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(std::string("No audio device (") + SDL_GetError() +
                          "): the game plays without sound.");
        return nullptr;
    }
    // The callback stays null, which puts SDL in queue mode, as SDL_QueueAudio needs.
    SDL_AudioSpec wanted{};
    wanted.freq = HeadlessAudioDevice::DEFAULT_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    // SDL converts format and channels; the rate is the device's own, and the
    // engine's mixer resamples to it.
    SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        Debug::LogWarning(std::string("No audio device (") + SDL_GetError() +
                          "): the game plays without sound.");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; without this the queue would never drain.
    SDL_PauseAudioDevice(device, 0);
    return std::shared_ptr<SdlAudioDevice>(new SdlAudioDevice(device, obtained.freq));
}

SdlAudioDevice::~SdlAudioDevice() {
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::size_t SdlAudioDevice::queuedBytes() const {
    return SDL_GetQueuedAudioSize(_device);
}

void SdlAudioDevice::Submit(std::span<const float> frames) {
    std::size_t queued = queuedBytes();
    auto seconds = [this](double s) {
        // Frames are rounded down before the multiplication: at 48000 Hz, 0.25 s is 12000 frames
        // or 96000 bytes, and 0.05 s is 19200 bytes.
        return static_cast<std::size_t>(s * _sampleRate) * FRAME_BYTES;
    };
    if (queued > seconds(MAX_QUEUED_SECONDS)) {
        SDL_ClearQueuedAudio(_device);
        // Counting the cleared queue as empty makes the next step queue the silent lead again.
        queued = 0;
    }
    if (queued == 0) {
        std::vector<std::uint8_t> lead(seconds(LEAD_SECONDS), 0);
        SDL_QueueAudio(_device, lead.data(), static_cast<Uint32>(lead.size()));
    }
    // The queue call comes first in the condition, so sound is still offered after a failure; the
    // flag only limits the warning to one.
    if (SDL_QueueAudio(_device, frames.data(), static_cast<Uint32>(frames.size_bytes())) != 0 &&
        !_queueFailed) {
        _queueFailed = true;
        Debug::LogWarning(std::string("The audio device took no sound: ") + SDL_GetError());
    }
}

}  // namespace Engine::Windowed
