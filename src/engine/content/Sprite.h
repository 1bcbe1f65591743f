#pragma once

#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"
#include "engine/Vector4.h"

namespace Engine {

class Texture2D;

// A rectangle of a texture with a pivot and nine-slice borders: a whole PNG
// loaded as a sprite, or one entry of a sprite atlas. Main thread only.
class Sprite : public Object {
public:
    // `rect` in pixels from the texture's bottom-left corner; `pivot` relative
    // to the rectangle (0..1); `border` in pixels (left, bottom, right, top).
    // Raises ArgumentException for a rectangle outside the texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot, float pixelsPerUnit = 100.0f,
                                          Vector4 border = {});

    const std::shared_ptr<Texture2D>& texture() const { return _texture; }
    Rect rect() const { return _rect; }
    Rect textureRect() const { return _rect; }
    // In pixels from the rectangle's corner.
    Vector2 pivot() const { return {_pivot.x * _rect.width, _pivot.y * _rect.height}; }
    Vector2 normalizedPivot() const { return _pivot; }
    Vector4 border() const { return _border; }
    float pixelsPerUnit() const { return _pixelsPerUnit; }
    // True for sprites that come from an atlas.
    bool packed() const { return _packed; }

    std::string TypeName() const override { return "Sprite"; }

private:
    friend class SpriteAtlas;
    Sprite() = default;

    std::shared_ptr<Texture2D> _texture;
    Rect _rect;
    Vector2 _pivot{0.5f, 0.5f};
    Vector4 _border;
    float _pixelsPerUnit = 100.0f;
    bool _packed = false;
};

}  // namespace Engine
