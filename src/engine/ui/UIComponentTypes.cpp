#include "engine/ui/UIComponentTypes.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Sprite.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace Engine::UI {

void RegisterUIComponentTypes(ComponentRegistry& registry) {
    // The anchored position comes last: anchors, pivot and size each keep it,
    // so it settles the place they leave.
    registry.Register<RectTransform>("RectTransform")
        .Inherit<Transform>()
        .Field("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Field("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Field("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Field("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Field("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition);
    registry.Register<Graphic>("Graphic")
        .Inherit<Behaviour>()
        .Field("color", &Graphic::color, &Graphic::SetColor)
        .Field("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget);
    registry.Register<Image>("Image")
        .Inherit<Graphic>()
        .Field("sprite", &Image::sprite, &Image::SetSprite)
        .EnumField("type", &Image::type, &Image::SetType, {"Simple", "Sliced", "Tiled", "Filled"})
        .EnumField("fillMethod", &Image::fillMethod, &Image::SetFillMethod,
                   {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"})
        .Field("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Field("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin)
        .Field("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise)
        .Field("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect);
    registry.Register<Text>("Text")
        .Inherit<Graphic>()
        .Field("font", &Text::font, &Text::SetFont)
        .Field("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Field("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
        .Field("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
        .EnumField("alignment", &Text::alignment, &Text::SetAlignment,
                   {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                    "LowerLeft", "LowerCenter", "LowerRight"})
        .EnumField("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow, {"Wrap", "Overflow"})
        .EnumField("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow, {"Truncate", "Overflow"})
        .Field("alignByGeometry", &Text::alignByGeometry, &Text::SetAlignByGeometry)
        .Field("text", &Text::text, &Text::SetText);
    registry.Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Field("interactable", &CanvasGroup::interactable, &CanvasGroup::SetInteractable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::SetBlocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::SetIgnoreParentGroups);
    registry.Register<ScrollRect>("ScrollRect")
        .Inherit<Behaviour>()
        .Field("content", &ScrollRect::content, &ScrollRect::SetContent)
        .Field("viewport", &ScrollRect::viewport, &ScrollRect::SetViewport)
        .Field("horizontal", &ScrollRect::horizontal, &ScrollRect::SetHorizontal)
        .Field("vertical", &ScrollRect::vertical, &ScrollRect::SetVertical)
        .EnumField("movementType", &ScrollRect::movementType, &ScrollRect::SetMovementType,
                   {"Unrestricted", "Elastic", "Clamped"})
        .Field("elasticity", &ScrollRect::elasticity, &ScrollRect::SetElasticity)
        .Field("inertia", &ScrollRect::inertia, &ScrollRect::SetInertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate, &ScrollRect::SetDecelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity, &ScrollRect::SetScrollSensitivity);
}

}  // namespace Engine::UI
