#include "ui/ListComponentTypes.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Sprite.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "ui/ConfigSpriteAnim.h"
#include "ui/CustomText.h"
#include "ui/EmojiText.h"
#include "ui/SpriteAnim.h"
#include "ui/UIMultiScrollIndex.h"
#include "ui/UIMultiScroller.h"
#include "ui/UIScrollCellAlphaChange.h"
#include "ui/UIScrollPage.h"
#include "ui/UITableView.h"

namespace Vorn::Framework {

namespace {

using Engine::ComponentRegistry;
using Engine::FieldInfo;
using Engine::FieldTraits;

// A field over a public data member (the editor fields of the grid, the fade
// and the sprite animation are plain members).
template <class T, class V>
FieldInfo MemberField(std::string name, V T::*member) {
    FieldInfo field;
    field.name = std::move(name);
    field.type = FieldTraits<V>::type;
    if constexpr (FieldTraits<V>::type == Engine::FieldType::Object) {
        field.objectType = &Engine::Type::Of<typename V::element_type>();
    } else if constexpr (FieldTraits<V>::type == Engine::FieldType::List) {
        using E = typename V::value_type;
        field.elementType = FieldTraits<E>::type;
        if constexpr (FieldTraits<E>::type == Engine::FieldType::Object) {
            field.objectType = &Engine::Type::Of<typename E::element_type>();
        }
    }
    field.get = [member](const Engine::Component& c) {
        return FieldTraits<V>::To(static_cast<const T&>(c).*member);
    };
    field.set = [member](Engine::Component& c, const Engine::Variant& v) {
        static_cast<T&>(c).*member = FieldTraits<V>::From(v);
    };
    return field;
}

}  // namespace

void RegisterListComponentTypes() {
    ComponentRegistry& registry = ComponentRegistry::Instance();
    if (registry.Find<UITableView>())
        return;
    registry.Register<UITableView>("UITableView")
        .Inherit<Engine::UI::ScrollRect>()
        .Field("m_Cell", &UITableView::cell, &UITableView::SetCell)
        .Field("m_HeadPadding", &UITableView::headPadding, &UITableView::SetHeadPadding)
        .Field("m_FootPadding", &UITableView::footPadding, &UITableView::SetFootPadding)
        .Field("m_Padding", &UITableView::padding, &UITableView::SetPadding)
        .Field("m_Cache", &UITableView::cache, &UITableView::SetCache);
    registry.Register<UIScrollPage>("UIScrollPage")
        .Inherit<Engine::Behaviour>()
        .Field("m_PageNum", &UIScrollPage::PageNum, &UIScrollPage::SetPageNum)
        .Field("m_Smooting", &UIScrollPage::Smooting, &UIScrollPage::SetSmooting)
        .Field("m_MinOffset", &UIScrollPage::MinOffset, &UIScrollPage::SetMinOffset)
        .Field("m_PageItem", &UIScrollPage::PageItem, &UIScrollPage::SetPageItem);
    registry.Register<UIMultiScroller>("UIMultiScroller")
        .Inherit<Engine::Behaviour>()
        .Field(MemberField("_movement", &UIMultiScroller::_movement))
        .Field(MemberField("maxPerLine", &UIMultiScroller::maxPerLine))
        .Field(MemberField("spacingX", &UIMultiScroller::spacingX))
        .Field(MemberField("spacingY", &UIMultiScroller::spacingY))
        .Field(MemberField("cellWidth", &UIMultiScroller::cellWidth))
        .Field(MemberField("cellHeight", &UIMultiScroller::cellHeight))
        .Field(MemberField("viewCount", &UIMultiScroller::viewCount))
        .Field(MemberField("itemTemplate", &UIMultiScroller::itemTemplate))
        .Field(MemberField("_content", &UIMultiScroller::_content))
        .Field(MemberField("_ScrollRect", &UIMultiScroller::_ScrollRect))
        .Field(MemberField("VisibleRegionHeight", &UIMultiScroller::VisibleRegionHeight))
        .Field(MemberField("VisibleRegionRows", &UIMultiScroller::VisibleRegionRows));
    registry.Register<UIMultiScrollIndex>("UIMultiScrollIndex").Inherit<Engine::Behaviour>();
    registry.Register<UIScrollCellAlphaChange>("UIScrollCellAlphaChange")
        .Inherit<Engine::Behaviour>()
        .Field(MemberField("direction", &UIScrollCellAlphaChange::direction))
        .Field(MemberField("canvasGroup", &UIScrollCellAlphaChange::canvasGroup))
        .Field(MemberField("rectTransformScroll", &UIScrollCellAlphaChange::rectTransformScroll));
    registry.Register<CustomText>("CustomText").Inherit<Engine::UI::Text>();
    // The text as set, not as shown: a copy processes its links again.
    auto emoji = registry.Register<EmojiText>("EmojiText");
    for (const auto& field : registry.Find<Engine::UI::Text>()->fields) {
        if (field.name != "text")
            emoji.Field(field);
    }
    emoji.Field("text", &EmojiText::richText, &EmojiText::SetText);
    registry.Register<SpriteAnim>("SpriteAnim")
        .Inherit<Engine::Behaviour>()
        .Field(MemberField("AllSprites", &SpriteAnim::AllSprites))
        .Field(MemberField("isLoop", &SpriteAnim::isLoop))
        .Field(MemberField("time", &SpriteAnim::time))
        .Field(MemberField("ignoreTimeScale", &SpriteAnim::ignoreTimeScale))
        .Field(MemberField("autoPlay", &SpriteAnim::autoPlay));
    registry.Register<ConfigSpriteAnim>("ConfigSpriteAnim").Inherit<SpriteAnim>();
}

}  // namespace Vorn::Framework
