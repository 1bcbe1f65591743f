/*
 * Keeps a scene object's components, its cached active state and its entry in the player in step.
 * An attached component gets its links to the object before a behaviour is handed to the player
 * and activated. SetActive refreshes the cached flags of the whole subtree before it runs Activate
 * or Deactivate on the behaviours there. Destruction takes the children first, then the
 * components, the transform and the player's entry.
 */
#include "engine/SceneObject.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "engine/Behaviour.h"
#include "engine/Player.h"
#include "engine/Scene.h"

namespace Engine {

void SceneObject::Register(const std::shared_ptr<SceneObject>& object) {
    Player* player = Player::Current();
    if (!player)
        throw Vorn::InvalidOperationException("Scene objects need a running player.");
    player->AddObject(object);
}

void SceneObject::Attach(const std::shared_ptr<Component>& component) {
    if (IsDestroyed())
        throw Vorn::InvalidOperationException("The object " + name() + " has been destroyed.");
    component->_sceneObject = std::static_pointer_cast<SceneObject>(shared_from_this());
    component->_owner = this;
    component->SetName(name());
    // The component is linked and listed before Activate below, so code run from there can already
    // reach the object and find the component on it.
    _components.push_back(component);
    if (auto behaviour = std::dynamic_pointer_cast<Behaviour>(component)) {
        if (Player* player = Player::Current())
            player->AddBehaviour(behaviour);
        behaviour->Activate();
    }
}

void SceneObject::RemoveComponent(const Component* component) {
    auto it = std::find_if(_components.begin(), _components.end(),
                           [component](const auto& c) { return c.get() == component; });
    if (it != _components.end())
        _components.erase(it);
}

std::vector<std::shared_ptr<SceneObject>> SceneObject::ChildObjects() const {
    std::vector<std::shared_ptr<SceneObject>> objects;
    for (const auto& child : _transform->children()) {
        if (auto object = child->sceneObject())
            objects.push_back(std::move(object));
    }
    return objects;
}

bool SceneObject::activeInHierarchy() const {
    return _activeInHierarchy && !IsDestroyed();
}

void SceneObject::RefreshActiveInHierarchy() {
    // Create registers an object before giving it a transform, so a missing transform is allowed
    // for and counts as having no parent.
    auto parent = _transform ? _transform->parent() : nullptr;
    auto parentObject = parent ? parent->sceneObject() : nullptr;
    // Reads the parent's cached flag, which must be up to date by now; a root counts as having an
    // active parent.
    RefreshActiveBelow(!parent || (parentObject && parentObject->activeInHierarchy()));
}

void SceneObject::RefreshActiveBelow(bool parentActive) {
    _activeInHierarchy = _activeSelf && parentActive;
    if (!_transform)
        return;
    for (const auto& child : _transform->children()) {
        if (auto object = child->sceneObject())
            object->RefreshActiveBelow(_activeInHierarchy);
    }
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active)
        return;
    bool wasActive = activeInHierarchy();
    _activeSelf = active;
    RefreshActiveInHierarchy();
    // Under an inactive parent only the object's own flag changes, so no behaviour is activated or
    // deactivated.
    if (activeInHierarchy() != wasActive)
        PropagateActivation(!wasActive);
    _transform->OnActiveSelfChanged();
}

void SceneObject::PropagateActivation(bool active) {
    // Walks a copy, since Attach and RemoveComponent change the list and would invalidate the loop
    // if called during a moment.
    auto components = _components;
    for (const auto& component : components) {
        auto behaviour = std::dynamic_pointer_cast<Behaviour>(component);
        if (!behaviour)
            continue;
        if (active) {
            behaviour->Activate();
        } else {
            behaviour->Deactivate();
        }
    }
    auto children = _transform->children();
    for (const auto& child : children) {
        // A child that is inactive itself stays as it is.
        auto object = child->sceneObject();
        if (object && object->_activeSelf)
            object->PropagateActivation(active);
    }
}

std::shared_ptr<Scene> SceneObject::scene() const {
    // Only the root's scene counts, so moving an object under another root changes its scene with
    // no update here.
    auto root = _transform->root()->sceneObject();
    return root ? root->_scene.lock() : nullptr;
}

void SceneObject::MarkDontDestroyOnLoad() {
    // Marks the root, so the whole hierarchy around this object is kept, not just the part below
    // it.
    auto root = _transform->root()->sceneObject();
    if (Player* player = Player::Current())
        root->_scene = player->dontDestroyOnLoadScene();
}

std::shared_ptr<SceneObject> SceneObject::Find(const std::string& name) {
    Player* player = Player::Current();
    if (!player)
        return nullptr;
    // "A/B/C" looks for an active root named "A" and passes "B/C" to its transform. If that finds
    // nothing active, the search goes on to the next root of the same name.
    auto slash = name.find('/');
    for (const auto& object : player->sceneObjects()) {
        if (!object->activeInHierarchy())
            continue;
        if (slash == std::string::npos) {
            if (object->name() == name)
                return object;
        } else if (!object->_transform->parent() && object->name() == name.substr(0, slash)) {
            auto found = object->_transform->Find(name.substr(slash + 1));
            if (found && found->sceneObject()->activeInHierarchy())
                return found->sceneObject();
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<SceneObject>> SceneObject::FindGameObjectsWithTag(
    const std::string& tag) {
    std::vector<std::shared_ptr<SceneObject>> found;
    if (Player* player = Player::Current()) {
        for (const auto& object : player->sceneObjects()) {
            if (object->activeInHierarchy() && object->_tag == tag)
                found.push_back(object);
        }
    }
    return found;
}

void SceneObject::OnDestroyObject() {
    // Copied because destroying a child can change the transform's own list; the last child goes
    // first.
    auto children = _transform->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto child = (*it)->sceneObject())
            Object::DestroyImmediate(child);
    }
    auto components = _components;
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        // The transform is held back until the other components are gone, so they can still use it
        // while they are destroyed.
        if (*it != _transform)
            Object::DestroyImmediate(*it);
    }
    Object::DestroyImmediate(_transform);
    if (Player* player = Player::Current())
        player->RemoveObject(this);
}

}  // namespace Engine
