/*
 * Makes live copies of prefabs, scene objects and components, and carries a changed prefab tree
 * into the copies already made. The overload for a plain Object finds out the kind and hands on to
 * the other two; a component is copied by copying its whole scene object. A prefab records its
 * copies weakly, and ReplaceContent walks that record to update those still alive.
 */
#include "engine/content/Prefab.h"

#include <typeindex>

#include "base/Exceptions.h"
#include "engine/SceneObject.h"
#include "engine/content/SceneSerializer.h"

namespace Engine {

Prefab::Prefab(PrefabNode root) : _root(std::move(root)) {
    SetName(_root.name);
}

std::vector<std::shared_ptr<SceneObject>> Prefab::instances() const {
    std::vector<std::shared_ptr<SceneObject>> live;
    // Entries of copies that are gone stay in the list until it is pruned, so they are skipped
    // here.
    for (const auto& instance : _instances) {
        auto object = instance.lock();
        if (!IsNull(object))
            live.push_back(std::move(object));
    }
    return live;
}

void Prefab::ReplaceContent(PrefabNode root) {
    std::erase_if(_instances, [](const auto& instance) { return IsNull(instance.lock()); });
    // Must run while _root is still the old tree, since Update takes both versions. instances()
    // returns a separate list of owning pointers, so the copies stay alive through the loop even
    // if _instances changes.
    for (const auto& instance : instances())
        SceneSerializer::Update(*instance, _root, root);
    _root = std::move(root);
    SetName(_root.name);
}

std::shared_ptr<SceneObject> Object::Instantiate(const std::shared_ptr<Prefab>& original,
                                                 const std::shared_ptr<Transform>& parent) {
    if (IsNull(original))
        throw Vorn::ArgumentException("The Object you want to instantiate is null.", "original");
    auto copy = SceneSerializer::Build(original->root(), parent);
    copy->SetName(original->root().name + "(Clone)");
    // Copies that went are dropped when the list would grow, so a prefab
    // copied many times costs a constant time per copy.
    auto& instances = original->_instances;
    // With room for 4 and 3 of the 4 entries gone, the list shrinks to 1 and the new copy fits
    // without a reallocation. If all 4 live, push_back grows it.
    if (instances.size() == instances.capacity())
        std::erase_if(instances, [](const auto& instance) { return IsNull(instance.lock()); });
    instances.push_back(copy);
    return copy;
}

std::shared_ptr<SceneObject> Object::Instantiate(const std::shared_ptr<SceneObject>& original,
                                                 const std::shared_ptr<Transform>& parent) {
    if (IsNull(original))
        throw Vorn::ArgumentException("The Object you want to instantiate is null.", "original");
    auto copy = SceneSerializer::Clone(*original, parent);
    copy->SetName(original->name() + "(Clone)");
    // A copy at the root stands where the original stands in the world (a
    // child of a turned parent copies turned), keeping its own local scale.
    if (!parent && original->transform()->parent()) {
        copy->transform()->SetPosition(original->transform()->position());
        copy->transform()->SetRotation(original->transform()->rotation());
    }
    return copy;
}

std::shared_ptr<Object> Object::Instantiate(const std::shared_ptr<Object>& original,
                                            const std::shared_ptr<Transform>& parent) {
    if (IsNull(original))
        throw Vorn::ArgumentException("The Object you want to instantiate is null.", "original");
    if (auto prefab = std::dynamic_pointer_cast<Prefab>(original))
        return Instantiate(prefab, parent);
    if (auto object = std::dynamic_pointer_cast<SceneObject>(original))
        return Instantiate(object, parent);
    auto component = std::dynamic_pointer_cast<Component>(original);
    if (!component || !component->sceneObject()) {
        throw Vorn::ArgumentException(
            "Only prefabs, scene objects and their components can be instantiated.", "original");
    }
    auto owner = component->sceneObject();
    auto copy = Instantiate(owner, parent);
    // The copy's component of the same class at the same place among its kind.
    std::size_t rank = 0;
    // In a list A, B, A the second A gets rank 1: B is not counted, and the loop below passes the
    // copy's first A and returns its second. Classes are compared exactly, so a derived class is
    // another kind.
    for (const auto& c : owner->components()) {
        if (c == component)
            break;
        if (std::type_index(typeid(*c)) == std::type_index(typeid(*component)))
            ++rank;
    }
    for (const auto& c : copy->components()) {
        if (std::type_index(typeid(*c)) != std::type_index(typeid(*component)))
            continue;
        if (rank-- == 0)
            return c;
    }
    return nullptr;
}

}  // namespace Engine
