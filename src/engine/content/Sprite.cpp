/*
 * Checks the arguments for a sprite and then fills one in, so a bad texture, rectangle or scale
 * throws before a sprite exists.
 */
#include "engine/content/Sprite.h"

#include "base/Exceptions.h"
#include "engine/content/Texture2D.h"

namespace Engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    if (!texture)
        throw Vorn::ArgumentNullException("texture");
    // Touching the edge is allowed: on a 64x64 texture (0, 0, 64, 64) passes, while an empty
    // rectangle is refused.
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        rect.xMax() > texture->width() || rect.yMax() > texture->height()) {
        throw Vorn::ArgumentException(
            "Could not create sprite (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) +
                ", " + std::to_string(rect.width) + ", " + std::to_string(rect.height) +
                ") from a texture of " + std::to_string(texture->width()) + "x" +
                std::to_string(texture->height()) + ".",
            "rect");
    }
    if (pixelsPerUnit <= 0)
        throw Vorn::ArgumentOutOfRangeException("pixelsPerUnit");
    // The constructor is private, so std::make_shared could not reach it; _packed stays false
    // until a SpriteAtlas takes the sprite.
    std::shared_ptr<Sprite> sprite(new Sprite());
    sprite->_texture = std::move(texture);
    sprite->_rect = rect;
    sprite->_pivot = pivot;
    sprite->_pixelsPerUnit = pixelsPerUnit;
    sprite->_border = border;
    return sprite;
}

}  // namespace Engine
