#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/Time.h"

namespace Engine {

void AudioSource::Awake() {
    if (_playOnAwake && !_clip.empty())
        Play();
}

void AudioSource::Play() {
    _playing = true;
    _time = 0;
}

void AudioSource::Stop() {
    _playing = false;
    _time = 0;
}

void AudioSource::Update() {
    if (!_playing)
        return;
    _time += Time::deltaTime();
    if (_time < _clipLength)
        return;
    if (_loop && _clipLength > 0) {
        _time = std::fmod(_time, _clipLength);
    } else {
        Stop();
    }
}

}  // namespace Engine
