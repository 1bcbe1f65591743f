#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace Engine::UI {

// Delivery of one event kind to the handlers on an object.
class ExecuteEvents {
public:
    // Calls `deliver` on every active handler of type H on `target`; true when there was one.
    template <class H, class F>
    static bool Execute(const std::shared_ptr<SceneObject>& target, F&& deliver) {
        if (Object::IsNull(target) || !target->activeInHierarchy())
            return false;
        bool handled = false;
        auto components = target->components();
        for (const auto& component : components) {
            auto handler = ComponentCast<H>(component);
            if (!handler || !IsActive(*component))
                continue;
            deliver(*handler);
            handled = true;
        }
        return handled;
    }

    // The first object at or above `start` with an active handler of type H.
    template <class H>
    static std::shared_ptr<SceneObject> GetEventHandler(const std::shared_ptr<SceneObject>& start) {
        for (auto t = start ? start->transform() : nullptr; t; t = t->parent()) {
            auto owner = t->sceneObject();
            if (owner && CanHandle<H>(*owner))
                return owner;
        }
        return nullptr;
    }

    template <class H, class F>
    static std::shared_ptr<SceneObject> ExecuteHierarchy(const std::shared_ptr<SceneObject>& start,
                                                         F&& deliver) {
        auto target = GetEventHandler<H>(start);
        if (target)
            Execute<H>(target, deliver);
        return target;
    }

private:
    static bool IsActive(const Component& component) {
        auto behaviour = ComponentCast<const Behaviour>(&component);
        return !behaviour || behaviour->isActiveAndEnabled();
    }

    template <class H>
    static bool CanHandle(const SceneObject& object) {
        if (!object.activeInHierarchy())
            return false;
        for (const auto& component : object.components()) {
            if (ComponentCast<H>(component.get()) && IsActive(*component))
                return true;
        }
        return false;
    }
};

}  // namespace Engine::UI
