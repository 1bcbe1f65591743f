/*
 * Turns elapsed seconds into interleaved stereo blocks and hands them to the current device.
 * Sources sit in one static list as weak pointers, so playing does not keep them alive. Each block
 * is summed from every listed source by MixBlock, which drops a source once its MixInto reports
 * nothing left and clears its _inMixer flag, so that it can join again.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/IPlayerSystem.h"
#include "engine/Time.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/IAudioDevice.h"

namespace Engine {

namespace {

struct MixerState {
    std::vector<std::weak_ptr<AudioSource>> sources;  // in the order they first played
    double pendingFrames = 0;                         // the fraction not yet mixed
};

MixerState& State() {
    static MixerState state;
    return state;
}

class MixerSystem : public IPlayerSystem {
public:
    void BeginFrame() override { AudioMixer::Advance(Time::unscaledDeltaTime()); }
    void Shutdown() override { AudioMixer::Reset(); }
};

}  // namespace

void AudioMixer::Add(const std::shared_ptr<AudioSource>& source) {
    State().sources.push_back(source);
}

void AudioMixer::Reset() {
    for (auto& weak : State().sources) {
        if (auto source = weak.lock())
            source->_inMixer = false;
    }
    // The flags are cleared before the list goes; a surviving source still marked _inMixer would
    // return early from JoinMixer and stay unheard.
    State() = {};
    AudioListener::_volume = 1;
    AudioListener::_pause = false;
}

void AudioMixer::Advance(double seconds) {
    auto& state = State();
    IAudioDevice& device = IAudioDevice::Current();
    int rate = device.sampleRate();
    // Written as !(seconds > 0) so that NaN is turned away too.
    if (rate <= 0 || !(seconds > 0))
        return;
    // At 22050 frames a second, 0.01 s is 220.5 frames: 220 go out now, and the half makes the
    // next step 221.
    state.pendingFrames += seconds * rate;
    double whole = std::floor(state.pendingFrames);
    state.pendingFrames -= whole;
    auto frames = static_cast<std::size_t>(whole);

    std::array<float, 2 * BLOCK_FRAMES> block;
    while (frames > 0) {
        std::erase_if(state.sources, [](const std::weak_ptr<AudioSource>& weak) {
            auto source = weak.lock();
            return !source || source->IsDestroyed();
        });
        // In a pause the sources stay listed with their positions unmoved.
        if (state.sources.empty() || AudioListener::pause()) {
            device.SubmitSilence(frames);
            return;
        }
        std::size_t n = std::min(frames, BLOCK_FRAMES);
        std::span<float> part(block.data(), 2 * n);
        MixBlock(part, rate);
        device.Submit(part);
        frames -= n;
    }
}

void AudioMixer::MixBlock(std::span<float> block, int sampleRate) {
    std::fill(block.begin(), block.end(), 0.0f);
    // A source with nothing left leaves at once, so that a later Play adds it
    // back exactly once.
    std::erase_if(State().sources, [&](const std::weak_ptr<AudioSource>& weak) {
        auto source = weak.lock();
        if (!source || source->IsDestroyed())
            return true;
        if (source->MixInto(block, sampleRate))
            return false;
        source->_inMixer = false;
        return true;
    });
    // The master volume scales the sum, not each voice: two voices at 0.8 make 1.6, which clips to
    // 1 at full volume.
    float volume = AudioListener::volume();
    for (float& sample : block)
        sample = std::clamp(sample * volume, -1.0f, 1.0f);
}

std::shared_ptr<IPlayerSystem> AudioMixer::PlayerSystem() {
    return std::make_shared<MixerSystem>();
}

}  // namespace Engine
