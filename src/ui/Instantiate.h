#pragma once

#include <memory>

namespace Engine {
class SceneObject;
}

namespace Vorn::Framework {

// A live copy of a scene-object tree at the root of the active scene, for the
// views that make their cells and pages from a template. Main thread only.
std::shared_ptr<Engine::SceneObject> Instantiate(const std::shared_ptr<Engine::SceneObject>& original);

}  // namespace Vorn::Framework
