#include "world/CameraFollow.h"

#include "engine/Mathf.h"
#include "engine/Time.h"
#include "engine/Transform.h"

void CameraFollow::Start() {
    if (Engine::Object::IsNull(target))
        return;
    Engine::Vector3 own = transform()->position();
    XOffset = own.x - target->position().x;
    ZOffset = own.z - target->position().z;
}

void CameraFollow::Update() {
    if (Engine::Object::IsNull(target))
        return;
    auto own = transform();
    Engine::Vector3 position = own->position();
    Engine::Vector3 goal{target->position().x + XOffset, position.y,
                         target->position().z + ZOffset};
    // Clamped like the engine's Lerp: a long frame lands on the goal, never past it.
    own->SetPosition(Engine::Vector3::Lerp(
        position, goal, Engine::Mathf::Clamp01(Engine::Time::deltaTime() * FOLLOW_RATE)));
}
