#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class SceneObject;

// A loaded scene: a name and the root objects that belong to it. Made and
// unloaded by the player (and the scene manager above it). Main thread only.
class Scene {
public:
    explicit Scene(std::string name, int handle) : _name(std::move(name)), _handle(handle) {}

    const std::string& name() const { return _name; }
    int handle() const { return _handle; }
    bool isLoaded() const { return _loaded; }
    std::vector<std::shared_ptr<SceneObject>> GetRootGameObjects() const;
    int rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

private:
    friend class Player;
    std::string _name;
    int _handle;
    bool _loaded = true;
};

}  // namespace Engine
