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
// Object::Instantiate builds a live copy of it. It holds the assets its fields
// name, so they stay loaded while the prefab does. Main thread only.
class Prefab : public Object {
public:
    // Scripts and loaders ask for prefabs as "GameObject".
    using BaseType = SceneObject;

    explicit Prefab(PrefabNode root);
    const PrefabNode& root() const { return _root; }

    std::string TypeName() const override { return "Prefab"; }

private:
    PrefabNode _root;
};

}  // namespace Engine
