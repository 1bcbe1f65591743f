/*
 * Takes over a list of sprites, marks them as packed and answers lookups by walking that list in
 * order.
 */
#include "engine/content/SpriteAtlas.h"

#include <algorithm>

#include "engine/content/Sprite.h"

namespace Engine {

SpriteAtlas::SpriteAtlas(std::string tag, std::shared_ptr<Texture2D> texture,
                         std::vector<std::shared_ptr<Sprite>> sprites)
    : _tag(std::move(tag)), _texture(std::move(texture)), _sprites(std::move(sprites)) {
    // Reads _tag because the parameter has already been moved from.
    SetName(_tag);
    for (auto& sprite : _sprites)
        sprite->_packed = true;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
    // With duplicate names the first in the list wins.
    for (const auto& sprite : _sprites) {
        if (sprite->name() == name)
            return sprite;
    }
    return nullptr;
}

// Compares pointers, so an equal-looking sprite does not match.
bool SpriteAtlas::CanBindTo(const std::shared_ptr<Sprite>& sprite) const {
    return sprite && std::find(_sprites.begin(), _sprites.end(), sprite) != _sprites.end();
}

}  // namespace Engine
