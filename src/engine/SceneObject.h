#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/ComponentCast.h"
#include "engine/Object.h"

namespace Engine {

class Behaviour;
class Component;
class Transform;
class Scene;

// An object in a scene: a transform, a list of components, a name, a tag, a layer
// and an active flag. The player owns every live scene object; destroying one
// destroys its components and everything below it. Main thread only.
class SceneObject : public Object {
public:
    // A new active object at the root of the active scene, with a transform of
    // type TTransform (RectTransform for UI objects).
    template <class TTransform = Transform>
    static std::shared_ptr<SceneObject> Create(std::string name = "New Game Object");

    std::shared_ptr<Transform> transform() const { return _transform; }

    template <class T, class... Args>
    std::shared_ptr<T> AddComponent(Args&&... args);
    template <class T>
    std::shared_ptr<T> GetComponent() const;
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponents() const;
    template <class T>
    std::shared_ptr<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::shared_ptr<Component>>& components() const { return _components; }

    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return _tag == tag; }
    int layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // The scene this object belongs to (that of its root).
    std::shared_ptr<Scene> scene() const;

    // The first active object with this name, in creation order; a name with
    // '/' is a path from a root object.
    static std::shared_ptr<SceneObject> Find(const std::string& name);
    static std::vector<std::shared_ptr<SceneObject>> FindGameObjectsWithTag(const std::string& tag);

    std::string TypeName() const override { return "GameObject"; }

protected:
    void OnDestroyObject() override;

private:
    friend class Object;
    friend class Component;
    friend class Transform;
    friend class Player;

    // Hands a new object to the running player.
    static void Register(const std::shared_ptr<SceneObject>& object);
    void Attach(const std::shared_ptr<Component>& component);
    std::vector<std::shared_ptr<SceneObject>> ChildObjects() const;
    void RemoveComponent(const Component* component);
    void MarkDontDestroyOnLoad();
    // Runs the activation moments below this object after activeInHierarchy changed.
    void PropagateActivation(bool active);
    // Works out activeInHierarchy again for this object and everything below it,
    // after its own flag or its parent changed.
    void RefreshActiveInHierarchy();
    void RefreshActiveBelow(bool parentActive);

    std::shared_ptr<Transform> _transform;
    std::vector<std::shared_ptr<Component>> _components;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    // Kept up to date by SetActive and Transform::SetParent: it is asked for
    // every behaviour at every moment of every frame.
    bool _activeInHierarchy = true;
    std::weak_ptr<Scene> _scene;  // meaningful for root objects only
};

}  // namespace Engine

#include "engine/Component.h"
#include "engine/Transform.h"

namespace Engine {

template <class TTransform>
std::shared_ptr<SceneObject> SceneObject::Create(std::string name) {
    static_assert(std::is_base_of_v<Transform, TTransform>);
    auto object = std::make_shared<SceneObject>();
    object->SetName(std::move(name));
    Register(object);
    auto transform = std::make_shared<TTransform>();
    object->_transform = transform;
    object->Attach(transform);
    return object;
}

template <class T, class... Args>
std::shared_ptr<T> SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<Behaviour, T>)
        component->_moments = T::template MomentsOf<T>();
    Attach(component);
    return component;
}

template <class T>
std::shared_ptr<T> SceneObject::GetComponent() const {
    for (const auto& component : _components) {
        if (auto typed = ComponentCast<T>(component))
            return typed;
    }
    return nullptr;
}

template <class T>
std::vector<std::shared_ptr<T>> SceneObject::GetComponents() const {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& component : _components) {
        if (auto typed = ComponentCast<T>(component))
            found.push_back(std::move(typed));
    }
    return found;
}

template <class T>
std::shared_ptr<T> SceneObject::GetComponentInChildren(bool includeInactive) const {
    auto all = GetComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

template <class T>
std::vector<std::shared_ptr<T>> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<std::shared_ptr<T>> found;
    if (!includeInactive && !activeInHierarchy())
        return found;
    for (auto& typed : GetComponents<T>())
        found.push_back(std::move(typed));
    for (const auto& child : ChildObjects()) {
        for (auto& typed : child->template GetComponentsInChildren<T>(includeInactive)) {
            found.push_back(std::move(typed));
        }
    }
    return found;
}

}  // namespace Engine
