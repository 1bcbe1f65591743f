#include "util/SceneObjectExtension.h"

#include <vector>

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace Vorn {

namespace {

void SetLayerBelow(const std::shared_ptr<Engine::Transform>& node, int layer) {
    node->sceneObject()->SetLayer(layer);
    for (const auto& child : node->children()) {
        SetLayerBelow(child, layer);
    }
}

}  // namespace

void SceneObjectExtension::SetLayerInt(const std::shared_ptr<Engine::SceneObject>& obj, int layerInt,
                                       bool includeChildren) {
    if (includeChildren) {
        SetLayerBelow(obj->transform(), layerInt);
    } else {
        obj->SetLayer(layerInt);
    }
}

void SceneObjectExtension::DestroyChildren(const std::shared_ptr<Engine::SceneObject>& obj) {
    DestroyChildren(obj->transform());
}

void SceneObjectExtension::DestroyChildren(const std::shared_ptr<Engine::Transform>& tf) {
    // A copy: each destruction takes the child out of the live list.
    std::vector<std::shared_ptr<Engine::Transform>> children = tf->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Engine::Object::DestroyImmediate((*it)->sceneObject());
    }
}

}  // namespace Vorn
