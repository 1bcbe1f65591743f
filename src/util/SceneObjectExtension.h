#pragma once

#include <memory>

// Operations on a scene object and everything below it (the object itself and
// its descendants, inactive ones included). Main thread only.
namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

namespace Vorn {

class SceneObjectExtension {
public:
    static void SetLayerInt(const std::shared_ptr<Engine::SceneObject>& obj, int layerInt, bool includeChildren);
    // Destroys every child at once, from the last child to the first.
    static void DestroyChildren(const std::shared_ptr<Engine::SceneObject>& obj);
    static void DestroyChildren(const std::shared_ptr<Engine::Transform>& tf);
};

}  // namespace Vorn
