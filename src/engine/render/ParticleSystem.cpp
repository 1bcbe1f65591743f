#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace Engine {

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    auto owner = sceneObject();
    if (!owner) return;
    for (auto& system : owner->GetComponentsInChildren<ParticleSystem>(true)) action(*system);
}

void ParticleSystem::Awake() {
    if (_playOnAwake) _playing = true;
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s._playing = true;
        s._paused = false;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        if (s._playing) s._paused = true;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s._playing = false;
        s._paused = false;
        s._time = 0;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s._time = 0; });
}

void ParticleSystem::Simulate(float seconds) {
    _time += seconds * _simulationSpeed;
    if (_time < _duration) return;
    if (_loop && _duration > 0) {
        _time = std::fmod(_time, _duration);
    } else {
        _playing = false;
        _time = 0;
    }
}

void ParticleSystem::Update() {
    if (isPlaying()) Simulate(Time::deltaTime());
}

}  // namespace Engine
