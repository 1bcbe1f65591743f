/*
 * Turns an icon name into a resource path and loads the sprite found there.
 */
#include "ui/IconSprite.h"

#include "engine/content/Resources.h"
#include "engine/content/Sprite.h"

namespace Vorn::Framework {

std::shared_ptr<Engine::Sprite> LoadIconSprite(const std::string& name) {
    return Engine::Resources::Load<Engine::Sprite>("icons/" + name);
}

}  // namespace Vorn::Framework
