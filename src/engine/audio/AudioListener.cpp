#include "engine/audio/AudioListener.h"

#include <algorithm>

namespace Engine {

void AudioListener::SetVolume(float volume) {
    // NaN reads as silence rather than poisoning every mixed frame.
    _volume = volume == volume ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

}  // namespace Engine
