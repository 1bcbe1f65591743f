/*
 * Runs one named clip at a time by adding each frame's delta time to its clock.
 */
#include "engine/render/Animation.h"

#include <cmath>

#include "engine/Time.h"

namespace Engine {

void Animation::AddClip(const std::string& name, float length) {
    _clips[name] = length;
    if (_clip.empty())
        _clip = name;
}

bool Animation::Play() {
    return Play(_clip);
}

bool Animation::Play(const std::string& name) {
    if (!_clips.count(name))
        return false;
    _playing = name;
    _time = 0;
    return true;
}

void Animation::Stop() {
    _playing.clear();
    _time = 0;
}

void Animation::Update() {
    if (_playing.empty())
        return;
    float length = _clips[_playing];
    _time += Time::deltaTime();
    if (_time < length)
        return;
    // Keeps the overshoot: a looping 2-second clip that reaches 2.1 goes on from 0.1. A clip of
    // zero length stops even when looping.
    if (_loop && length > 0)
        _time = std::fmod(_time, length);
    else
        Stop();
}

}  // namespace Engine
