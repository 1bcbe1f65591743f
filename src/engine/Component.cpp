/*
 * Answers a component's questions about its transform and tag by asking its owner, with null or
 * "Untagged" as the answer once the owner is gone.
 */
#include "engine/Component.h"

#include "engine/Transform.h"

namespace Engine {

std::shared_ptr<Transform> Component::transform() const {
    auto owner = sceneObject();
    return owner ? owner->transform() : nullptr;
}

const std::string& Component::tag() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string untagged = "Untagged";
    auto owner = sceneObject();
    return owner ? owner->tag() : untagged;
}

bool Component::CompareTag(const std::string& tag) const {
    return this->tag() == tag;
}

void Component::OnDestroyObject() {
    if (auto owner = sceneObject())
        owner->RemoveComponent(this);
}

}  // namespace Engine
