#pragma once

#include "engine/Behaviour.h"

namespace Engine {

// A particle system as data with its play state: it plays for `duration`
// seconds of game time (again and again when looping), scaled by simulationSpeed.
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

    // Play, Pause, Stop and Clear act on the child systems too unless told otherwise.
    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Advances the simulation by `seconds`, playing or not.
    void Simulate(float seconds);

    std::string TypeName() const override { return "ParticleSystem"; }
    void Awake() override;
    void Update() override;

private:
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& action);

    bool _playing = false;
    bool _paused = false;
    float _time = 0;
    float _duration = 5;
    bool _loop = true;
    bool _playOnAwake = true;
    float _simulationSpeed = 1;
};

}  // namespace Engine
