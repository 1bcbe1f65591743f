/*
 * Describes the physics components to the registry by name, tying each field name to a getter and
 * setter pair. Shared collider fields are listed once on Collider and reach the shapes through
 * Inherit, so each base is registered before the types that build on it.
 */
#include "engine/physics/PhysicsComponentTypes.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

void RegisterPhysicsComponentTypes(ComponentRegistry& registry) {
    registry.Register<Collider>("Collider")
        .Field("enabled", &Collider::enabled, &Collider::SetEnabled)
        .Field("isTrigger", &Collider::isTrigger, &Collider::SetIsTrigger);
    registry.Register<BoxCollider>("BoxCollider")
        .Inherit<Collider>()
        .Field("center", &BoxCollider::center, &BoxCollider::SetCenter)
        .Field("size", &BoxCollider::size, &BoxCollider::SetSize);
    registry.Register<SphereCollider>("SphereCollider")
        .Inherit<Collider>()
        .Field("center", &SphereCollider::center, &SphereCollider::SetCenter)
        .Field("radius", &SphereCollider::radius, &SphereCollider::SetRadius);
    registry.Register<CapsuleCollider>("CapsuleCollider")
        .Inherit<Collider>()
        .Field("center", &CapsuleCollider::center, &CapsuleCollider::SetCenter)
        .Field("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius)
        .Field("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight);
    // Adds no fields of its own: velocity is a result of Move and has no setter, so it is not
    // listed.
    registry.Register<CharacterController>("CharacterController").Inherit<CapsuleCollider>();
    // Inherits nothing here, since a Rigidbody is a plain Component and not a Collider.
    registry.Register<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass, &Rigidbody::SetMass)
        .Field("drag", &Rigidbody::drag, &Rigidbody::SetDrag)
        .Field("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity)
        .Field("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic)
        .Field("velocity", &Rigidbody::velocity, &Rigidbody::SetVelocity);
}

}  // namespace Engine
