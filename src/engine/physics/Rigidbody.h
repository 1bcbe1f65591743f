#pragma once

#include "engine/Component.h"
#include "engine/Vector3.h"

namespace Engine {

// A body's physical settings as the game sets them. The engine runs no physics
// step: the settings are kept for the game and a backend, and MovePosition
// places the object at once.
class Rigidbody : public Component {
public:
    float mass() const { return _mass; }
    void SetMass(float mass) { _mass = mass; }
    float drag() const { return _drag; }
    void SetDrag(float drag) { _drag = drag; }
    bool useGravity() const { return _useGravity; }
    void SetUseGravity(bool use) { _useGravity = use; }
    bool isKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic) { _isKinematic = kinematic; }
    Vector3 velocity() const { return _velocity; }
    void SetVelocity(Vector3 velocity) { _velocity = velocity; }

    void MovePosition(Vector3 position);

    std::string TypeName() const override { return "Rigidbody"; }

private:
    float _mass = 1;
    float _drag = 0;
    bool _useGravity = true;
    bool _isKinematic = false;
    Vector3 _velocity;
};

}  // namespace Engine
