#pragma once

#include <memory>
#include <string>

namespace Engine {
class Sprite;
}

namespace Vorn::Framework {

// The icon sprite "icons/<name>" from the built-in resources folder, or null:
// the default icon source of the rich texts and the frames of their animations.
std::shared_ptr<Engine::Sprite> LoadIconSprite(const std::string& name);

}  // namespace Vorn::Framework
