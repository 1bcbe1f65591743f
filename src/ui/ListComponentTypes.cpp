/*
 * Describes list views, scroll cells, rich texts and sprite animations to the engine's component
 * registry: for each a type name, usually the type it inherits from, and the fields that can be
 * reached by name. It is a single pass guarded by the first type registered. EmojiText is put
 * together from the fields of Text, because one of them needs a different getter.
 */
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

using Engine::ComponentRegistry;

void RegisterListComponentTypes() {
    ComponentRegistry& registry = ComponentRegistry::Instance();
    // UITableView stands for the whole set: once it is found, none of the types below is
    // registered. A new type belongs after this check, and registering UITableView elsewhere first
    // would skip the rest.
    if (registry.Find<UITableView>())
        return;
    registry.Register<UITableView>("UITableView")
        .Inherit<Engine::UI::ScrollRect>()
        .Field("m_Cell", &UITableView::cell, &UITableView::SetCell)
        .Field("m_HeadPadding", &UITableView::headPadding, &UITableView::SetHeadPadding)
        .Field("m_FootPadding", &UITableView::footPadding, &UITableView::SetFootPadding)
        .Field("m_Padding", &UITableView::padding, &UITableView::SetPadding)
        .Field("m_Cache", &UITableView::cache, &UITableView::SetCache);
    // The strings are the registered names and do not follow from the methods, so m_Smooting has
    // to keep its spelling even if a method is renamed.
    registry.Register<UIScrollPage>("UIScrollPage")
        .Inherit<Engine::Behaviour>()
        .Field("m_PageNum", &UIScrollPage::PageNum, &UIScrollPage::SetPageNum)
        .Field("m_Smooting", &UIScrollPage::Smooting, &UIScrollPage::SetSmooting)
        .Field("m_MinOffset", &UIScrollPage::MinOffset, &UIScrollPage::SetMinOffset)
        .Field("m_PageItem", &UIScrollPage::PageItem, &UIScrollPage::SetPageItem)
        .Field("m_InitOnStart", &UIScrollPage::InitOnStart, &UIScrollPage::SetInitOnStart);
    registry.Register<UIMultiScroller>("UIMultiScroller")
        .Inherit<Engine::Behaviour>()
        .Field("_movement", &UIMultiScroller::_movement)
        .Field("maxPerLine", &UIMultiScroller::maxPerLine)
        .Field("spacingX", &UIMultiScroller::spacingX)
        .Field("spacingY", &UIMultiScroller::spacingY)
        .Field("cellWidth", &UIMultiScroller::cellWidth)
        .Field("cellHeight", &UIMultiScroller::cellHeight)
        .Field("viewCount", &UIMultiScroller::viewCount)
        .Field("itemTemplate", &UIMultiScroller::itemTemplate)
        .Field("_content", &UIMultiScroller::_content)
        .Field("_ScrollRect", &UIMultiScroller::_ScrollRect)
        .Field("VisibleRegionHeight", &UIMultiScroller::VisibleRegionHeight)
        .Field("VisibleRegionRows", &UIMultiScroller::VisibleRegionRows)
        .Field("initDataCount", &UIMultiScroller::initDataCount);
    registry.Register<UIMultiScrollIndex>("UIMultiScrollIndex").Inherit<Engine::Behaviour>();
    registry.Register<UIScrollCellAlphaChange>("UIScrollCellAlphaChange")
        .Inherit<Engine::Behaviour>()
        .Field("direction", &UIScrollCellAlphaChange::direction)
        .Field("canvasGroup", &UIScrollCellAlphaChange::canvasGroup)
        .Field("rectTransformScroll", &UIScrollCellAlphaChange::rectTransformScroll);
    registry.Register<CustomText>("CustomText").Inherit<Engine::UI::Text>();
    // The text as set, not as shown: a copy processes its links again.
    auto emoji = registry.Register<EmojiText>("EmojiText");
    // The result of Find is used at once, so Text has to be in the registry before this runs. Its
    // fields are taken over as registered, apart from text.
    for (const auto& field : registry.Find<Engine::UI::Text>()->fields) {
        if (field.name != "text")
            emoji.Field(field);
    }
    // Added under the same name as the field left out, so text can still be set by that name.
    emoji.Field("text", &EmojiText::richText, &EmojiText::SetText);
    registry.Register<SpriteAnim>("SpriteAnim")
        .Inherit<Engine::Behaviour>()
        .Field("AllSprites", &SpriteAnim::AllSprites)
        .Field("isLoop", &SpriteAnim::isLoop)
        .Field("time", &SpriteAnim::time)
        .Field("ignoreTimeScale", &SpriteAnim::ignoreTimeScale)
        .Field("autoPlay", &SpriteAnim::autoPlay);
    // Comes after SpriteAnim, whose entry it inherits, and adds no fields of its own.
    registry.Register<ConfigSpriteAnim>("ConfigSpriteAnim").Inherit<SpriteAnim>();
}

}  // namespace Vorn::Framework
