#pragma once

#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Vector3.h"

namespace Engine {

// A shape that physics and picking see. bounds is its world-space box; a
// disabled collider has empty bounds at its object's position. Main thread only.
class Collider : public Component {
public:
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }
    bool isTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger) { _isTrigger = trigger; }
    Bounds bounds() const;

    std::string TypeName() const override { return "Collider"; }

protected:
    // The shape's box in the object's own space.
    virtual Bounds LocalBounds() const = 0;

private:
    bool _enabled = true;
    bool _isTrigger = false;
};

class BoxCollider : public Collider {
public:
    Vector3 center() const { return _center; }
    void SetCenter(Vector3 center) { _center = center; }
    Vector3 size() const { return _size; }
    void SetSize(Vector3 size) { _size = size; }

    std::string TypeName() const override { return "BoxCollider"; }

protected:
    Bounds LocalBounds() const override { return {_center, _size}; }

private:
    Vector3 _center;
    Vector3 _size = Vector3::one();
};

class SphereCollider : public Collider {
public:
    Vector3 center() const { return _center; }
    void SetCenter(Vector3 center) { _center = center; }
    float radius() const { return _radius; }
    void SetRadius(float radius) { _radius = radius; }

    std::string TypeName() const override { return "SphereCollider"; }

protected:
    Bounds LocalBounds() const override { return {_center, Vector3::one() * (_radius * 2)}; }

private:
    Vector3 _center;
    float _radius = 0.5f;
};

// A capsule along the object's Y axis: `height` end to end, at least two radii.
class CapsuleCollider : public Collider {
public:
    Vector3 center() const { return _center; }
    void SetCenter(Vector3 center) { _center = center; }
    float radius() const { return _radius; }
    void SetRadius(float radius) { _radius = radius; }
    float height() const { return _height; }
    void SetHeight(float height) { _height = height; }

    std::string TypeName() const override { return "CapsuleCollider"; }

protected:
    Bounds LocalBounds() const override;

private:
    Vector3 _center;
    float _radius = 0.5f;
    float _height = 2;
};

// A capsule that moves its object by what the game asks (Move), as a walking
// figure does. The engine runs no physics: nothing stops the move and the
// figure never counts as grounded.
class CharacterController : public CapsuleCollider {
public:
    // Moves the object by `motion` in world space.
    void Move(Vector3 motion);
    bool isGrounded() const { return false; }
    Vector3 velocity() const { return _velocity; }

    std::string TypeName() const override { return "CharacterController"; }

private:
    Vector3 _velocity;  // of the last Move, per second of that frame
};

}  // namespace Engine
