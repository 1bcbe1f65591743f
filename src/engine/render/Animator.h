#pragma once

#include <map>
#include <string>

#include "engine/Behaviour.h"

namespace Engine {

// An animator as data with its play state: the current state's name and
// normalized time (advancing by speed / stateLength per second), and the
// parameters game code sets. Main thread only.
class Animator : public Behaviour {
public:
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
    const std::string& currentState() const { return _state; }
    float normalizedTime() const { return _normalizedTime; }
    float speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }
    float stateLength() const { return _stateLength; }
    void SetStateLength(float seconds) { _stateLength = seconds; }

    void SetBool(const std::string& name, bool value) { _bools[name] = value; }
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value) { _floats[name] = value; }
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value) { _integers[name] = value; }
    int GetInteger(const std::string& name) const;
    void SetTrigger(const std::string& name) { _triggers[name] = true; }
    void ResetTrigger(const std::string& name) { _triggers.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return _triggers.count(name) > 0; }

    std::string TypeName() const override { return "Animator"; }
    void Update() override;

private:
    std::string _state;
    float _normalizedTime = 0;
    float _speed = 1;
    float _stateLength = 1;
    std::map<std::string, bool> _bools;
    std::map<std::string, float> _floats;
    std::map<std::string, int> _integers;
    std::map<std::string, bool> _triggers;
};

}  // namespace Engine
