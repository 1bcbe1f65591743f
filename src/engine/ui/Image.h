#pragma once

#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"

namespace Engine {
class Sprite;
class Object;
}  // namespace Engine

namespace Engine::UI {

// A sprite drawn in its rect: whole, nine-sliced by the sprite's borders,
// tiled, or filled part-way (radial or linear) for progress bars and timers.
// For layouts it asks for the sprite's size (at 100 pixels per canvas unit,
// scaled by the sprite's own pixels per unit) and, sliced or tiled, at least
// its borders.
class Image : public Graphic, public ILayoutElement {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4
    };

    std::shared_ptr<Sprite> sprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    std::shared_ptr<Sprite> overrideSprite() const {
        return _overrideSprite ? _overrideSprite : _sprite;
    }
    void SetOverrideSprite(std::shared_ptr<Sprite> sprite);
    Type type() const { return _type; }
    void SetType(Type type) { _type = type; }
    FillMethod fillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod method) { _fillMethod = method; }
    float fillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);
    int fillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int origin) { _fillOrigin = origin; }
    bool fillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool clockwise) { _fillClockwise = clockwise; }
    bool preserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) { _preserveAspect = preserve; }

    // Sizes the rect to the sprite's size.
    void SetNativeSize();

    float minWidth() const override { return MinSize(0); }
    float minHeight() const override { return MinSize(1); }
    float preferredWidth() const override;
    float preferredHeight() const override;
    float flexibleWidth() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}

    std::string TypeName() const override { return "Image"; }

private:
    float MinSize(int axis) const;

    std::shared_ptr<Sprite> _sprite;
    std::shared_ptr<Sprite> _overrideSprite;
    Type _type = Type::Simple;
    FillMethod _fillMethod = FillMethod::Radial360;
    float _fillAmount = 1;
    int _fillOrigin = 0;
    bool _fillClockwise = true;
    bool _preserveAspect = false;
};

// A texture drawn in its rect, with a uv rectangle.
class RawImage : public Graphic {
public:
    std::shared_ptr<Object> texture() const { return _texture; }
    void SetTexture(std::shared_ptr<Object> texture) { _texture = std::move(texture); }
    Rect uvRect() const { return _uvRect; }
    void SetUvRect(const Rect& rect) { _uvRect = rect; }
    std::string TypeName() const override { return "RawImage"; }

private:
    std::shared_ptr<Object> _texture;
    Rect _uvRect{0, 0, 1, 1};
};

}  // namespace Engine::UI
