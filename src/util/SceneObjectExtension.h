#pragma once

#include <memory>
#include <string>

// Operations on a scene object and everything below it (the object itself and
// its descendants, inactive ones included). Main thread only.
namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

namespace Vorn {

class SceneObjectExtension {
public:
    // Adds `orderInLayer` to (or, with addOrReduce false, subtracts it from) the
    // sorting order of every particle system's renderer below the object.
    static void SetOrderInLayer(const std::shared_ptr<Engine::SceneObject>& obj, int orderInLayer,
                                bool addOrReduce);
    // One log line: the name, " : ", then per active renderer and shared material
    // with a shader: "shader:keywords" and a line break.
    static void DumpShaderKeywords(const std::shared_ptr<Engine::SceneObject>& obj);
    // These two act on the active renderers below the object.
    static void SetReceiveShadows(const std::shared_ptr<Engine::SceneObject>& obj, bool enable);
    static void SetCastShadows(const std::shared_ptr<Engine::SceneObject>& obj, bool enable);
    // The layer named `layer` (Engine::LayerMask) on the object, or on it and
    // everything below it; ArgumentException for a name no layer has.
    static void SetLayer(const std::shared_ptr<Engine::SceneObject>& obj, const std::string& layer,
                         bool includeChildren);
    static void SetLayerInt(const std::shared_ptr<Engine::SceneObject>& obj, int layerInt,
                            bool includeChildren);
    // Destroys every child at once, from the last child to the first.
    static void DestroyChildren(const std::shared_ptr<Engine::SceneObject>& obj);
    static void DestroyChildren(const std::shared_ptr<Engine::Transform>& tf);
};

}  // namespace Vorn
