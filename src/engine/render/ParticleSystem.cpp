/*
 * Runs a particle simulation on the CPU, driven once per Update by the game's frame time. A step
 * ages and moves the living particles, emits those that have become due, then advances the play
 * clock and ends or wraps it. Play, Pause, Stop and Clear change state through one helper that can
 * reach the child systems too. After a stop the remaining particles only age until they are gone.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace Engine {

float MinMaxCurve::Evaluate() const {
    // Equal bounds skip the random call, so a constant takes no number from the random stream.
    return constantMin == constantMax ? constantMax : Random::Range(constantMin, constantMax);
}

// With children, the systems come from the scene object; without a scene object nothing happens,
// not even to this system.
template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    auto owner = sceneObject();
    if (!owner)
        return;
    for (auto& system : owner->GetComponentsInChildren<ParticleSystem>(true))
        action(*system);
}

void ParticleSystem::Awake() {
    if (_playOnAwake)
        _playing = true;
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s._playing = true;
        s._paused = false;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        // Pausing a stopped system has no effect, so _paused is set only while _playing is.
        if (s._playing)
            s._paused = true;
    });
}

// Living particles are kept; Update goes on ageing them.
void ParticleSystem::Stop(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s._playing = false;
        s._paused = false;
        s._time = 0;
        s._emitDebt = 0;
    });
}

// Resets the clock but not the play state, so a playing system goes on emitting.
void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s._time = 0;
        s._particles.clear();
    });
}

int ParticleSystem::GetParticles(std::span<Particle> out) const {
    std::size_t count = std::min(out.size(), _particles.size());
    std::copy_n(_particles.begin(), count, out.begin());
    return static_cast<int>(count);
}

void ParticleSystem::SetParticles(std::span<const Particle> particles) {
    std::size_t count = std::min(particles.size(), static_cast<std::size_t>(_maxParticles));
    _particles.assign(particles.begin(), particles.begin() + static_cast<std::ptrdiff_t>(count));
}

// The limit is checked before each particle, so a count beyond the free room is cut short. Without
// a transform, particles start around zero and move along the default forward axis.
void ParticleSystem::Emit(int count) {
    auto t = transform();
    Vector3 origin = t ? t->position() : Vector3::zero();
    Vector3 direction = t ? t->forward() : Vector3::forward();
    for (int i = 0; i < count && particleCount() < _maxParticles; ++i) {
        Particle particle;
        particle.position = origin + Vector3{(Random::value() - 0.5f) * _shapeScale.x,
                                             (Random::value() - 0.5f) * _shapeScale.y,
                                             (Random::value() - 0.5f) * _shapeScale.z};
        particle.velocity = direction * _startSpeed.Evaluate();
        particle.startLifetime = _startLifetime.Evaluate();
        particle.remainingLifetime = particle.startLifetime;
        particle.startSize = _startSize.Evaluate();
        _particles.push_back(particle);
    }
}

// Expects seconds already scaled by the simulation speed. Particles without lifetime go before the
// step as well as after it, so a negative step cannot revive them.
void ParticleSystem::Age(float seconds) {
    std::erase_if(_particles, [](const Particle& p) { return p.remainingLifetime <= 0; });
    for (Particle& particle : _particles) {
        particle.remainingLifetime -= seconds;
        particle.position += particle.velocity * seconds;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.remainingLifetime <= 0; });
}

void ParticleSystem::Simulate(float seconds) {
    float step = seconds * _simulationSpeed;
    // Ageing comes before emission, so new particles start with their full lifetime at their
    // starting point.
    Age(step);
    // Carries fractions between steps: at rate 10 and step 0.25 the debt is 2.5, so 2 are emitted
    // and 0.5 stays; the next step reaches 3.0 and emits 3. Particles refused by the limit are not
    // owed later.
    _emitDebt += _rateOverTime.Evaluate() * step;
    int due = static_cast<int>(_emitDebt);
    _emitDebt -= static_cast<float>(due);
    Emit(due);
    _time += step;
    if (_time < _duration)
        return;
    if (_loop && _duration > 0) {
        // Keeps the overshoot: time 5.25 with duration 5 continues at 0.25. A duration of 0 takes
        // the other branch, as fmod by zero gives no number.
        _time = std::fmod(_time, _duration);
    } else {
        _playing = false;
        _time = 0;
    }
}

void ParticleSystem::Update() {
    if (isPlaying()) {
        Simulate(Time::deltaTime());
    } else if (!_paused && !_particles.empty()) {
        Age(Time::deltaTime() * _simulationSpeed);
    }
}

}  // namespace Engine
