/*
 * Makes the UI components and their fields reachable by name. A registration ties a type name to a
 * table of fields, and a field pairs a string with a getter and a setter; values go in through
 * setters, so they take the same path as a call from C++. RegisterComponentTypes runs four
 * helpers, one per family of components, and inside a helper a base such as Graphic or Selectable
 * is registered ahead of the types that inherit it. Fields that need conversion or extra steps are
 * built from lambdas instead of member pointers.
 */
#include "engine/ui/UIComponentTypes.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Sprite.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace Engine::UI {

namespace {

// Row by row: index 5 is MiddleRight, row 5 / 3 = 1 and column 5 % 3 = 2. Text and the layout
// groups share the list. It is filled during static initialisation, so registration must not be
// called from another file's static initialiser, which may run earlier.
const std::vector<std::string> TEXT_ANCHORS = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                               "MiddleLeft", "MiddleCenter", "MiddleRight",
                                               "LowerLeft",  "LowerCenter",  "LowerRight"};

// A layout group's padding as [left, right, top, bottom].
template <class T>
FieldInfo Padding() {
    // Data sees a Vector4 while the group keeps whole numbers, so both directions convert.
    return CustomField<T, Vector4>(
        "padding",
        [](const T& g) {
            RectOffset p = g.padding();
            return Vector4{static_cast<float>(p.left), static_cast<float>(p.right),
                           static_cast<float>(p.top), static_cast<float>(p.bottom)};
        },
        [](T& g, const Vector4& v) {
            // The casts cut towards zero, 7.9 to 7 and -2.5 to -2, and the braces would not take a
            // float for an int without them. The order differs from that of sprite borders, which
            // go left, bottom, right, top.
            g.SetPadding({static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.z),
                          static_cast<int>(v.w)});
        });
}

void RegisterCanvas(ComponentRegistry& registry) {
    // Every setter keeps the anchored position, so the fields may come in any order.
    registry.Register<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Field("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Field(CustomField<RectTransform, Vector2>(
            "pivot", [](const RectTransform& r) { return r.pivot(); },
            [](RectTransform& r, const Vector2& pivot) {
                // Has to be read before SetPivot and written back after it. If data sets
                // anchoredPosition to (10, 20) and the pivot later, the position is still (10, 20)
                // at the end, so it does not matter which field comes first.
                Vector2 anchored = r.anchoredPosition();
                r.SetPivot(pivot);
                r.SetAnchoredPosition(anchored);
            }))
        .Field("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Field("anchoredPosition", &RectTransform::anchoredPosition,
               &RectTransform::SetAnchoredPosition)
        .Field("localRotation", &RectTransform::localRotation, &RectTransform::SetLocalRotation)
        .Field("localScale", &RectTransform::localScale, &RectTransform::SetLocalScale);
    // renderMode is registered without a list of value names, unlike the other enum fields here.
    registry.Register<Canvas>("Canvas")
        .Inherit<Behaviour>()
        .EnumField("renderMode", &Canvas::renderMode, &Canvas::SetRenderMode)
        .Field("worldCamera", &Canvas::worldCamera, &Canvas::SetWorldCamera)
        .Field("planeDistance", &Canvas::planeDistance, &Canvas::SetPlaneDistance)
        .Field("sortingOrder", &Canvas::sortingOrder, &Canvas::SetSortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting, &Canvas::SetOverrideSorting);
    registry.Register<CanvasScaler>("CanvasScaler")
        .Inherit<Behaviour>()
        .EnumField("uiScaleMode", &CanvasScaler::uiScaleMode, &CanvasScaler::SetUiScaleMode,
                   {"ConstantPixelSize", "ScaleWithScreenSize"})
        .Field("referenceResolution", &CanvasScaler::referenceResolution,
               &CanvasScaler::SetReferenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight,
               &CanvasScaler::SetMatchWidthOrHeight)
        .Field("scaleFactor", &CanvasScaler::scaleFactor, &CanvasScaler::SetScaleFactor);
    // Names no base, unlike the canvas types around it, so no fields of Behaviour are asked for.
    registry.Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Field("interactable", &CanvasGroup::interactable, &CanvasGroup::SetInteractable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::SetBlocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups,
               &CanvasGroup::SetIgnoreParentGroups);
    registry.Register<GraphicRaycaster>("GraphicRaycaster")
        .Inherit<Behaviour>()
        .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics,
               &GraphicRaycaster::SetIgnoreReversedGraphics);
    registry.Register<EventSystem>("EventSystem")
        .Inherit<Behaviour>()
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold,
               &EventSystem::SetPixelDragThreshold);
    // Adds no fields of its own; the entry is there so the type can be found by name.
    registry.Register<EventTrigger>("EventTrigger").Inherit<Behaviour>();
}

void RegisterGraphics(ComponentRegistry& registry) {
    registry.Register<Graphic>("Graphic")
        .Inherit<Behaviour>()
        .Field("color", &Graphic::color, &Graphic::SetColor)
        .Field("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget);
    // fillOrigin goes in as a plain field, without names, unlike type and fillMethod. The table
    // does not tie the fill fields to the Filled type: they can be set whatever the type is.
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
    registry.Register<RawImage>("RawImage")
        .Inherit<Graphic>()
        .Field("texture", &RawImage::texture, &RawImage::SetTexture)
        .Field("uvRect", &RawImage::uvRect, &RawImage::SetUvRect);
    // The getter lambda declares no return type, so it returns by value and reading gives a copy
    // of the string. The overflow names stand in the order of the wrap enums, Wrap 0 and Overflow
    // 1 across, Truncate 0 and Overflow 1 down; keep them in step if those enums change.
    registry.Register<Text>("Text")
        .Inherit<Graphic>()
        .Field(CustomField<Text, std::string>(
            "text", [](const Text& t) { return t.text(); },
            [](Text& t, const std::string& v) { t.SetText(v); }))
        .Field("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Field("secondTexture", &Text::secondTexture, &Text::SetSecondTexture)
        .Field("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
        .Field("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
        .EnumField("alignment", &Text::alignment, &Text::SetAlignment, TEXT_ANCHORS)
        .EnumField("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow,
                   {"Wrap", "Overflow"})
        .EnumField("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow,
                   {"Truncate", "Overflow"})
        .Field("alignByGeometry", &Text::alignByGeometry, &Text::SetAlignByGeometry);
    registry.Register<Mask>("Mask").Inherit<Behaviour>().Field(
        "showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic);
    registry.Register<RectMask2D>("RectMask2D").Inherit<Behaviour>();
}

void RegisterSelectables(ComponentRegistry& registry) {
    // These three fields are listed once here; the controls below that inherit Selectable list
    // just what they add.
    registry.Register<Selectable>("Selectable")
        .Inherit<Behaviour>()
        .Field("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .Field("targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic)
        .EnumField("transition", &Selectable::transition, &Selectable::SetTransition,
                   {"None", "ColorTint", "SpriteSwap", "Animation"});
    registry.Register<Button>("Button").Inherit<Selectable>();
    // isOn stands ahead of group, which matters when fields are applied in table order. A toggle
    // starts on, and SetGroup turns the group's other toggles off if the joining one is on, so a
    // toggle meant to be off must be set off before it joins. At that point it has no group yet,
    // so the rule against switching off the last one cannot hold it back.
    registry.Register<Toggle>("Toggle")
        .Inherit<Selectable>()
        .Field("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify)
        .Field("graphic", &Toggle::graphic, &Toggle::SetGraphic)
        .Field("group", &Toggle::group, &Toggle::SetGroup);
    registry.Register<ToggleGroup>("ToggleGroup")
        .Inherit<Behaviour>()
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::SetAllowSwitchOff);
    // value is listed after the range and wholeNumbers, so fields applied in table order find
    // those in place before the value arrives. Its setter is the one without notification, so
    // loading a slider does not look like a user moving it.
    registry.Register<Slider>("Slider")
        .Inherit<Selectable>()
        .EnumField("direction", &Slider::direction, &Slider::SetDirection,
                   {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"})
        .Field("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Field("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Field("value", &Slider::value, &Slider::SetValueWithoutNotify);
    // text comes last, behind the limit and the content and line types, so in table order those
    // are settled first. It too goes in without notification.
    registry.Register<InputField>("InputField")
        .Inherit<Selectable>()
        .Field("textComponent", &InputField::textComponent, &InputField::SetTextComponent)
        .Field("placeholder", &InputField::placeholder, &InputField::SetPlaceholder)
        .Field("characterLimit", &InputField::characterLimit, &InputField::SetCharacterLimit)
        .EnumField("contentType", &InputField::contentType, &InputField::SetContentType,
                   {"Standard", "Autocorrected", "IntegerNumber", "DecimalNumber", "Alphanumeric",
                    "Name", "EmailAddress", "Password", "Pin", "Custom"})
        .EnumField("lineType", &InputField::lineType, &InputField::SetLineType,
                   {"SingleLine", "MultiLineSubmit", "MultiLineNewline"})
        .Field("readOnly", &InputField::readOnly, &InputField::SetReadOnly)
        .Field(CustomField<InputField, std::string>(
            "text", [](const InputField& f) { return f.text(); },
            [](InputField& f, const std::string& v) { f.SetTextWithoutNotify(v); }));
    // The options are a list of records, so the shape is spelled out by hand: text plus an image
    // that is a Sprite. The description has to be complete before the Dropdown registration below,
    // which moves it into the table.
    FieldInfo options;
    options.name = "options";
    options.type = FieldType::List;
    options.elementType = FieldType::Record;
    options.recordFields = {RecordMember("text", FieldType::String),
                            RecordMember("image", FieldType::Object, &Type::Of<Sprite>())};
    // The cast is unchecked and holds because this field goes into the Dropdown table alone. The
    // keys text and image must match recordFields above and the names the setter looks up, so
    // rename them in all three places.
    options.get = [](const Component& c) {
        VariantList list;
        for (const auto& option : static_cast<const Dropdown&>(c).options()) {
            list.push_back(VariantRecord{{"text", option.text}, {"image", option.image}});
        }
        return Variant(std::move(list));
    };
    options.set = [](Component& c, const Variant& v) {
        std::vector<Dropdown::OptionData> list;
        for (const auto& entry : v.AsList()) {
            // A null text becomes an empty string. An image that is null or not a Sprite comes out
            // of the dynamic cast as null, so the option stays in the list without a picture.
            Variant text = entry.Member("text");
            list.push_back({text.IsNull() ? std::string() : text.AsString(),
                            std::dynamic_pointer_cast<Sprite>(entry.Member("image").AsObject())});
        }
        static_cast<Dropdown&>(c).SetOptions(std::move(list));
    };
    // options comes before value, so in table order the choices exist when the selection is set.
    registry.Register<Dropdown>("Dropdown")
        .Inherit<Selectable>()
        .Field("captionText", &Dropdown::captionText, &Dropdown::SetCaptionText)
        .Field("captionImage", &Dropdown::captionImage, &Dropdown::SetCaptionImage)
        .Field("itemHeight", &Dropdown::itemHeight, &Dropdown::SetItemHeight)
        .Field(std::move(options))
        .Field("value", &Dropdown::value, &Dropdown::SetValueWithoutNotify);
    // Grouped with the selectables but not one of them: it inherits Behaviour, so it has no
    // interactable, targetGraphic or transition field.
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
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity,
               &ScrollRect::SetScrollSensitivity);
}

// Gives the horizontal and vertical groups the same table, so a field added here reaches both. T
// has to offer each getter and setter named below, or the instantiation does not compile.
template <class T>
void RegisterLine(ComponentRegistry& registry, std::string name) {
    // The type Register<T> returns depends on T, so Inherit needs the template keyword; without it
    // the < would be read as less-than.
    registry.Register<T>(std::move(name))
        .template Inherit<Behaviour>()
        .Field(Padding<T>())
        .EnumField("childAlignment", &T::childAlignment, &T::SetChildAlignment, TEXT_ANCHORS)
        .Field("spacing", &T::spacing, &T::SetSpacing)
        .Field("childForceExpandWidth", &T::childForceExpandWidth, &T::SetChildForceExpandWidth)
        .Field("childForceExpandHeight", &T::childForceExpandHeight, &T::SetChildForceExpandHeight)
        .Field("childControlWidth", &T::childControlWidth, &T::SetChildControlWidth)
        .Field("childControlHeight", &T::childControlHeight, &T::SetChildControlHeight)
        .Field("childScaleWidth", &T::childScaleWidth, &T::SetChildScaleWidth)
        .Field("childScaleHeight", &T::childScaleHeight, &T::SetChildScaleHeight)
        .Field("reverseArrangement", &T::reverseArrangement, &T::SetReverseArrangement);
}

void RegisterLayout(ComponentRegistry& registry) {
    RegisterLine<HorizontalLayoutGroup>(registry, "HorizontalLayoutGroup");
    RegisterLine<VerticalLayoutGroup>(registry, "VerticalLayoutGroup");
    // Not built by RegisterLine: a grid has a cell size, corner, axis and constraint in place of
    // the expand, control and scale fields. Padding, childAlignment and spacing are the fields it
    // has in common with the line groups.
    registry.Register<GridLayoutGroup>("GridLayoutGroup")
        .Inherit<Behaviour>()
        .Field(Padding<GridLayoutGroup>())
        .EnumField("childAlignment", &GridLayoutGroup::childAlignment,
                   &GridLayoutGroup::SetChildAlignment, TEXT_ANCHORS)
        .Field("cellSize", &GridLayoutGroup::cellSize, &GridLayoutGroup::SetCellSize)
        .Field("spacing", &GridLayoutGroup::spacing, &GridLayoutGroup::SetSpacing)
        .EnumField("startCorner", &GridLayoutGroup::startCorner, &GridLayoutGroup::SetStartCorner,
                   {"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"})
        .EnumField("startAxis", &GridLayoutGroup::startAxis, &GridLayoutGroup::SetStartAxis,
                   {"Horizontal", "Vertical"})
        .EnumField("constraint", &GridLayoutGroup::constraint, &GridLayoutGroup::SetConstraint,
                   {"Flexible", "FixedColumnCount", "FixedRowCount"})
        .Field("constraintCount", &GridLayoutGroup::constraintCount,
               &GridLayoutGroup::SetConstraintCount);
    // Both axes carry the same three names, so a change to one list belongs in the other too.
    registry.Register<ContentSizeFitter>("ContentSizeFitter")
        .Inherit<Behaviour>()
        .EnumField("horizontalFit", &ContentSizeFitter::horizontalFit,
                   &ContentSizeFitter::SetHorizontalFit,
                   {"Unconstrained", "MinSize", "PreferredSize"})
        .EnumField("verticalFit", &ContentSizeFitter::verticalFit,
                   &ContentSizeFitter::SetVerticalFit,
                   {"Unconstrained", "MinSize", "PreferredSize"});
    registry.Register<LayoutElement>("LayoutElement")
        .Inherit<Behaviour>()
        .Field("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::SetIgnoreLayout)
        .Field("minWidth", &LayoutElement::minWidth, &LayoutElement::SetMinWidth)
        .Field("minHeight", &LayoutElement::minHeight, &LayoutElement::SetMinHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::SetPreferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight,
               &LayoutElement::SetPreferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::SetFlexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::SetFlexibleHeight)
        .Field("layoutPriority", &LayoutElement::layoutPriority, &LayoutElement::SetLayoutPriority);
}

}  // namespace

// The entry point; the helpers above are local to this file. Graphic and Selectable are inherited
// only within the helper that registers them, so the order of these four calls never puts a type
// ahead of either base. A new type derived from one of them belongs in the same helper, below its
// base.
void RegisterComponentTypes(ComponentRegistry& registry) {
    RegisterCanvas(registry);
    RegisterGraphics(registry);
    RegisterSelectables(registry);
    RegisterLayout(registry);
}

}  // namespace Engine::UI
