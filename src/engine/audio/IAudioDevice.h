#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Engine {

// Where the mixed sound goes. The engine mixes (AudioMixer) and hands the
// device interleaved stereo float frames at the device's rate, as many per
// frame as the player's clock advanced; headless nothing is heard, in a window
// the device plays them. Main thread only.
class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;

    // Frames per second the device plays.
    virtual int sampleRate() const = 0;
    // Takes the next frames (left, right, left, right...), each in -1..1.
    virtual void Submit(std::span<const float> frames) = 0;
    // Takes `frames` frames of silence (nothing plays); by default as zeros
    // through Submit.
    virtual void SubmitSilence(std::size_t frames);

    // The device in use; the headless one unless a backend set another.
    static IAudioDevice& Current();
    // null: back to the headless device.
    static void SetCurrent(std::shared_ptr<IAudioDevice> device);
};

// The headless device: consumes frames at the engine's time and makes no
// sound. It counts what it took, and keeps a copy when asked to (tests read
// what was mixed).
class HeadlessAudioDevice : public IAudioDevice {
public:
    static constexpr int DEFAULT_RATE = 48000;

    explicit HeadlessAudioDevice(int sampleRate = DEFAULT_RATE) : _sampleRate(sampleRate) {}

    int sampleRate() const override { return _sampleRate; }
    void Submit(std::span<const float> frames) override;
    // Counts them without making them, unless they are captured: a long
    // virtual step costs nothing when nothing plays.
    void SubmitSilence(std::size_t frames) override;

    std::int64_t consumedFrames() const { return _consumedFrames; }
    // Keeps up to `maxFrames` of what arrives from now on (0: keep nothing).
    void Capture(std::size_t maxFrames);
    // What was kept, interleaved stereo.
    const std::vector<float>& captured() const { return _captured; }

private:
    int _sampleRate;
    std::int64_t _consumedFrames = 0;
    std::size_t _captureLimit = 0;
    std::vector<float> _captured;
};

}  // namespace Engine
