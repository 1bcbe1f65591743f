/*
 * Implements identity and destruction for engine objects. Destroy queues the object on the running
 * player, which later comes back through DestroyImmediate; both paths end in DestroyNow, where the
 * destroyed flag makes repeated requests harmless.
 */
#include "engine/Object.h"

#include <atomic>

#include "engine/Component.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"

namespace Engine {

namespace {
std::atomic<std::int32_t> nextInstanceId{1};
}

Object::Object() : _instanceId(nextInstanceId.fetch_add(1)) {}
Object::~Object() = default;

std::string Object::ToString() const {
    return _name + " (" + TypeName() + ")";
}
std::string Object::TypeName() const {
    return "Object";
}

void Object::Destroy(const std::shared_ptr<Object>& object, float delay) {
    if (IsNull(object))
        return;
    if (Player* player = Player::Current()) {
        player->ScheduleDestroy(object, delay);
    } else {
        // With no player there is no clock to wait on, so the delay is ignored.
        object->DestroyNow();
    }
}

void Object::DestroyImmediate(const std::shared_ptr<Object>& object) {
    if (!IsNull(object))
        object->DestroyNow();
}

void Object::DontDestroyOnLoad(const std::shared_ptr<Object>& object) {
    if (IsNull(object))
        return;
    // A component stands for the scene object it sits on; other kinds of object are ignored.
    std::shared_ptr<SceneObject> sceneObject = std::dynamic_pointer_cast<SceneObject>(object);
    if (!sceneObject) {
        if (auto component = std::dynamic_pointer_cast<Component>(object))
            sceneObject = component->sceneObject();
    }
    if (sceneObject)
        sceneObject->MarkDontDestroyOnLoad();
}

void Object::DestroyNow() {
    if (_destroyed)
        return;
    // Keep the object alive while it detaches: the last owner may let go of it
    // during OnDestroyObject.
    auto self = shared_from_this();
    OnDestroyObject();
    // Set after the hook, so IsNull still reports the object as live while it detaches.
    _destroyed = true;
}

}  // namespace Engine
