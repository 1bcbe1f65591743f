/*
 * Turns a collider's local box into the axis-aligned world box, and moves a character straight
 * through its transform.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/Transform.h"

namespace Engine {

Bounds Collider::bounds() const {
    auto t = transform();
    if (!t)
        return LocalBounds();
    if (!_enabled)
        return {t->position(), Vector3::zero()};
    Bounds local = LocalBounds();
    Vector3 lo = local.min(), hi = local.max();
    Bounds world(t->TransformPoint(lo), Vector3::zero());
    // Bits 0, 1 and 2 of corner pick hi or lo for x, y and z: corner 5 is (hi.x, lo.y, hi.z).
    // Under rotation any of the eight can be the outermost, so two would not do.
    for (int corner = 1; corner < 8; ++corner) {
        world.Encapsulate(t->TransformPoint(
            {corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z}));
    }
    return world;
}

Bounds CapsuleCollider::LocalBounds() const {
    float height = std::max(_height, _radius * 2);
    return {_center, {_radius * 2, height, _radius * 2}};
}

void CharacterController::Move(Vector3 motion) {
    if (auto t = transform())
        t->SetPosition(t->position() + motion);
    float dt = Time::deltaTime();
    _velocity = dt > 0 ? motion / dt : Vector3::zero();
}

}  // namespace Engine
