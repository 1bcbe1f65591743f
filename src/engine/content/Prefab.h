#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/content/Variant.h"

namespace Engine {

class SceneObject;
class Transform;
struct ComponentTypeInfo;
struct FieldInfo;

using FieldValues = std::vector<std::pair<const FieldInfo*, Variant>>;

// One component of a prefab node with the values its file gives.
struct PrefabComponent {
    const ComponentTypeInfo* type = nullptr;
    bool enabled = true;  // behaviours only
    FieldValues fields;
};

// One scene object of a prefab or scene file, resolved against the component
// registry; references to other objects of the tree stay TreeReference values
// until the tree is built.
struct PrefabNode {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    const ComponentTypeInfo* transformType = nullptr;  // null: a plain Transform
    FieldValues transformFields;
    std::vector<PrefabComponent> components;
    std::vector<PrefabNode> children;
};

// A loaded prefab (.prefab.json): a scene-object tree that is not in any scene.
// Object::Instantiate builds a live copy of it, and the prefab keeps track of
// its live copies so that a new version of its file can reach them. It holds
// the assets its fields name, so they stay loaded while the prefab does.
// Main thread only.
class Prefab : public Object {
public:
    // Scripts and loaders ask for prefabs as "GameObject".
    using BaseType = SceneObject;

    explicit Prefab(PrefabNode root);
    const PrefabNode& root() const { return _root; }

    // Takes the tree of a new version of the file (a live reload) and brings
    // every live copy up to date in place (SceneSerializer::Update): holders of
    // the prefab, of its copies and of their components keep them.
    void ReplaceContent(PrefabNode root);
    // The live copies Object::Instantiate made, in the order they were made.
    std::vector<std::shared_ptr<SceneObject>> instances() const;

    std::string TypeName() const override { return "Prefab"; }

private:
    friend class Object;

    PrefabNode _root;
    std::vector<std::weak_ptr<SceneObject>> _instances;
};

}  // namespace Engine
