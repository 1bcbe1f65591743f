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

}  // namespace Engine
