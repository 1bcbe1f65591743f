#pragma once

#include <span>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Vector3.h"

namespace Engine {

// A value that is one constant or drawn between two constants per particle.
struct MinMaxCurve {
    float constantMin = 0;
    float constantMax = 0;

    MinMaxCurve() = default;
    MinMaxCurve(float constant) : constantMin(constant), constantMax(constant) {}
    MinMaxCurve(float min, float max) : constantMin(min), constantMax(max) {}
    float constant() const { return constantMax; }
    // A value for one new particle (from the engine's random stream).
    float Evaluate() const;
};

// One live particle, in world space.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    float startLifetime = 1;
    float remainingLifetime = 1;
    float startSize = 1;
    Color startColor = Color::white();
};

// A particle system as data with its play state: it plays for `duration`
// seconds of game time (again and again when looping), scaled by
// simulationSpeed. While it plays it emits rateOverTime particles a second,
// at most maxParticles alive, in a box of shapeScale around its position,
// moving along its forward axis; particles age and die by their lifetime,
// also after a stop. Main thread only.
class ParticleSystem : public Behaviour {
public:
    bool isPlaying() const { return _playing && !_paused; }
    bool isPaused() const { return _paused; }
    bool isStopped() const { return !_playing; }
    float time() const { return _time; }
    float duration() const { return _duration; }
    void SetDuration(float seconds) { _duration = seconds; }
    bool loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }
    bool playOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }
    float simulationSpeed() const { return _simulationSpeed; }
    void SetSimulationSpeed(float speed) { _simulationSpeed = speed; }

    int maxParticles() const { return _maxParticles; }
    void SetMaxParticles(int count) { _maxParticles = count < 0 ? 0 : count; }
    MinMaxCurve startLifetime() const { return _startLifetime; }
    void SetStartLifetime(MinMaxCurve seconds) { _startLifetime = seconds; }
    MinMaxCurve startSpeed() const { return _startSpeed; }
    void SetStartSpeed(MinMaxCurve speed) { _startSpeed = speed; }
    MinMaxCurve startSize() const { return _startSize; }
    void SetStartSize(MinMaxCurve size) { _startSize = size; }
    MinMaxCurve rateOverTime() const { return _rateOverTime; }
    void SetRateOverTime(MinMaxCurve perSecond) { _rateOverTime = perSecond; }
    Vector3 shapeScale() const { return _shapeScale; }
    void SetShapeScale(Vector3 scale) { _shapeScale = scale; }

    int particleCount() const { return static_cast<int>(_particles.size()); }
    // Copies up to out.size() live particles into `out`; returns how many.
    int GetParticles(std::span<Particle> out) const;
    // Replaces the live particles; those without remaining lifetime die on the next step.
    void SetParticles(std::span<const Particle> particles);
    // Adds `count` particles now, playing or not.
    void Emit(int count);

    // Play, Pause, Stop and Clear act on the child systems too unless told otherwise.
    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    void Stop(bool withChildren = true);
    // Removes every live particle.
    void Clear(bool withChildren = true);
    // Advances the simulation by `seconds`, playing or not.
    void Simulate(float seconds);

    std::string TypeName() const override { return "ParticleSystem"; }
    void Awake() override;
    void Update() override;

private:
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& action);
    void Age(float seconds);

    bool _playing = false;
    bool _paused = false;
    float _time = 0;
    float _duration = 5;
    bool _loop = true;
    bool _playOnAwake = true;
    float _simulationSpeed = 1;
    int _maxParticles = 1000;
    MinMaxCurve _startLifetime{5};
    MinMaxCurve _startSpeed{5};
    MinMaxCurve _startSize{1};
    MinMaxCurve _rateOverTime{10};
    Vector3 _shapeScale = Vector3::one();
    float _emitDebt = 0;  // particles due but not yet whole
    std::vector<Particle> _particles;
};

}  // namespace Engine
