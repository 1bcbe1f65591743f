/*
 * Holds the sprite changes and size reports of an image. The sizes come from the override sprite
 * if there is one, otherwise from the normal one, converted from pixels to canvas units. A new
 * sprite can alter them, so both sprite setters mark the layout dirty.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/content/Sprite.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {

// Canvas units per pixel of the sprite.
float UnitsPerPixel(const Sprite& sprite) {
    // A sprite with 50 pixels per unit gives 2 canvas units per pixel; a value of zero or less
    // counts as 100, giving 1.
    return 100.0f / (sprite.pixelsPerUnit() > 0 ? sprite.pixelsPerUnit() : 100.0f);
}

}  // namespace

void Image::SetFillAmount(float amount) {
    _fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    if (sprite == _sprite)
        return;
    _sprite = std::move(sprite);
    SetLayoutDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> sprite) {
    if (sprite == _overrideSprite)
        return;
    _overrideSprite = std::move(sprite);
    SetLayoutDirty();
}

void Image::SetNativeSize() {
    auto shown = overrideSprite();
    auto rect = rectTransform();
    if (Object::IsNull(shown) || !rect)
        return;
    float scale = UnitsPerPixel(*shown);
    // Bringing the anchors together makes sizeDelta the whole size, not an addition to a stretched
    // rect.
    rect->SetAnchorMax(rect->anchorMin());
    rect->SetSizeDelta({shown->rect().width * scale, shown->rect().height * scale});
}

float Image::preferredWidth() const {
    auto shown = overrideSprite();
    return Object::IsNull(shown) ? 0 : shown->rect().width * UnitsPerPixel(*shown);
}

float Image::preferredHeight() const {
    auto shown = overrideSprite();
    return Object::IsNull(shown) ? 0 : shown->rect().height * UnitsPerPixel(*shown);
}

float Image::MinSize(int axis) const {
    auto shown = overrideSprite();
    if (Object::IsNull(shown) || (_type != Type::Sliced && _type != Type::Tiled))
        return 0;
    Vector4 border = shown->border();
    // Opposite borders must fit side by side: 10 and 12 pixels at 2 units per pixel need 44.
    return (axis == 0 ? border.x + border.z : border.y + border.w) * UnitsPerPixel(*shown);
}

}  // namespace Engine::UI
