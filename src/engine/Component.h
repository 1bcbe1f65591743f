#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace Engine {

class SceneObject;
class Transform;

// A part of a scene object. Made only through SceneObject::AddComponent.
class Component : public Object {
public:
    std::shared_ptr<SceneObject> sceneObject() const { return _sceneObject.lock(); }
    // The owner without taking a hold on it, or null once it is gone: for the
    // main thread's per-event questions, which use it only while they run.
    const SceneObject* ownerIfAlive() const { return _sceneObject.expired() ? nullptr : _owner; }
    std::shared_ptr<Transform> transform() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    template <class T>
    std::shared_ptr<T> GetComponent() const;

    std::string TypeName() const override { return "Component"; }

protected:
    void OnDestroyObject() override;

private:
    friend class SceneObject;
    std::weak_ptr<SceneObject> _sceneObject;
    const SceneObject* _owner = nullptr;  // what _sceneObject points at
};

}  // namespace Engine

#include "engine/SceneObject.h"

namespace Engine {

template <class T>
std::shared_ptr<T> Component::GetComponent() const {
    auto owner = sceneObject();
    return owner ? owner->template GetComponent<T>() : nullptr;
}

}  // namespace Engine
