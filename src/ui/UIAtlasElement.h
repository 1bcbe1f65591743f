#pragma once

#include <memory>
#include <string>

namespace Engine {
class SpriteAtlas;
}

namespace Vorn::Framework::UI {

// A sprite atlas a window looks sprites up in, by the window's own name for it.
struct UIAtlasElement {
    UIAtlasElement() = default;
    explicit UIAtlasElement(std::string name) : name(std::move(name)) {}

    std::string name;
    std::shared_ptr<Engine::SpriteAtlas> reference;
};

}  // namespace Vorn::Framework::UI
