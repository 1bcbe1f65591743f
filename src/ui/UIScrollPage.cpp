/*
 * Init sizes the content to hold the pages side by side, works out their scroll positions and
 * shows page 0. From then on Update eases the scroll view toward _targethorizontal, which
 * OnEndDrag picks, while ShowCoveredPages turns the content's position into a run of page numbers
 * and adds or removes items at either end of _showPageItems. _hideHeadNum is the page of the front
 * item, so an item's page follows from its place in the deque. Items taken out wait in
 * _unusedPageItems for reuse.
 */
#include "ui/UIScrollPage.h"

#include <cmath>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace Vorn::Framework {

using Engine::SceneObject;
using Engine::Vector3;
using Engine::UI::RectTransform;

// A width of 0, for a missing scroll view or viewport, makes ShowCoveredPages return before it
// divides by the width.
float UIScrollPage::ViewportWidth() const {
    auto view = _rectScroll ? _rectScroll->viewport() : nullptr;
    return view ? view->rect().width : 0;
}

// Does nothing once it has succeeded. Without a ScrollRect it leaves _inited false, so a later
// call tries again. A page count set afterwards reaches the content's size and _pages only through
// Reset.
void UIScrollPage::Init() {
    if (_inited)
        return;
    _rectScroll = GetComponent<Engine::UI::ScrollRect>();
    if (!_rectScroll)
        return;
    _rectScroll->SetHorizontalNormalizedPosition(0);
    _startime = Engine::Time::time();
    if (m_PageItem) {
        if (auto rect = std::dynamic_pointer_cast<RectTransform>(m_PageItem->transform())) {
            rect->SetAnchorMin({0, 1});
            rect->SetAnchorMax({0, 1});
            rect->SetPivot({0, 1});
        }
        m_PageItem->SetActive(false);
        // Read after the anchors and pivot are set, because page positions are counted from this
        // point.
        _startPageItemPos = m_PageItem->transform()->localPosition();
    }
    auto content = _rectScroll->content();
    auto view = _rectScroll->viewport();
    if (content && view) {
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta(
            {view->rect().width * static_cast<float>(m_PageNum), view->rect().height});
    }
    std::uint32_t n = std::max<std::uint32_t>(m_PageNum, 1);
    _pages.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        // Five pages give 0, 0.25, 0.5, 0.75 and 1. A single page takes 0, as n - 1 would be a
        // zero divisor.
        _pages.push_back(n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1));
    }
    if (m_PageItem) {
        auto item = TakePageItem();
        item->transform()->SetLocalPosition(_startPageItemPos);
        ShowPage(0, item);
        _showPageItems.push_back(item);
    }
    _currentPageIndex = 0;
    _inited = true;
}

void UIScrollPage::Start() {
    if (m_InitOnStart)
        Init();
}

void UIScrollPage::Reset() {
    for (const auto& item : _showPageItems)
        ToSpare(item);
    _showPageItems.clear();
    _hideHeadNum = 0;
    _inited = false;
    if (_rectScroll)
        _rectScroll->SetHorizontalNormalizedPosition(0);
    // Init leaves the target alone, so without this Update would glide back to the page chosen
    // before the reset.
    _targethorizontal = 0;
    Init();
}

// Reuses the spare that has waited longest before making a copy. Callers check m_PageItem first,
// since its parent is read for a spare too.
std::shared_ptr<SceneObject> UIScrollPage::TakePageItem() {
    std::shared_ptr<SceneObject> item;
    if (!_unusedPageItems.empty()) {
        item = _unusedPageItems.front();
        _unusedPageItems.pop_front();
    } else {
        item = Engine::Object::Instantiate(m_PageItem);
    }
    item->transform()->SetParent(m_PageItem->transform()->parent(), true);
    item->SetActive(true);
    item->transform()->SetLocalScale({1, 1, 1});
    return item;
}

void UIScrollPage::ShowPage(std::int32_t index, const std::shared_ptr<SceneObject>& item) {
    if (_onShowPage)
        _onShowPage(index, item);
}

void UIScrollPage::ToSpare(const std::shared_ptr<SceneObject>& item) {
    item->SetActive(false);
    _unusedPageItems.push_back(item);
}

void UIScrollPage::Update() {
    if (!_inited || !_rectScroll)
        return;
    // Init sets _startime, so the pager leaves the view alone for the first _delay seconds after
    // it.
    if (Engine::Time::time() - _startime < _delay)
        return;
    if (!_isDrag && !_pages.empty()) {
        // A frame of 0.02 s at the default 10 covers 0.2 of the remaining distance. The clamp
        // keeps a long frame from overshooting.
        float t = std::clamp(Engine::Time::deltaTime() * m_Smooting, 0.0f, 1.0f);
        float current = _rectScroll->horizontalNormalizedPosition();
        _rectScroll->SetHorizontalNormalizedPosition(current + (_targethorizontal - current) * t);
    }
    ShowCoveredPages();
}

void UIScrollPage::LateUpdate() {
    // The scroll view's inertia moves the content after Update; the pages
    // follow before the frame is drawn.
    if (_inited && _rectScroll && Engine::Time::time() - _startime >= _delay)
        ShowCoveredPages();
}

void UIScrollPage::ShowCoveredPages() {
    auto content = _rectScroll->content();
    float w = ViewportWidth();
    if (!content || !m_PageItem || w <= 0)
        return;
    // Pages are as wide as the viewport, so the covered ones follow from the
    // content's position alone, however far it moved since the last frame.
    float offset = -content->localPosition().x;
    auto pageNum = static_cast<std::int32_t>(m_PageNum);
    auto first = static_cast<std::int32_t>(std::floor(offset / w));
    // With w = 100, an offset of 150 covers pages 1 and 2, while exactly 100 covers page 1 alone,
    // as ceil(2) - 1 is 1.
    auto last = static_cast<std::int32_t>(std::ceil((offset + w) / w)) - 1;
    first = std::max(first, 0);
    last = std::min(last, pageNum - 1);
    auto shown = [this] { return static_cast<std::int32_t>(_showPageItems.size()); };
    auto placeAt = [&](const std::shared_ptr<SceneObject>& item, std::int32_t page) {
        item->transform()->SetLocalPosition({_startPageItemPos.x + w * static_cast<float>(page),
                                             _startPageItemPos.y, _startPageItemPos.z});
    };
    // A jump from pages 1 and 2 to page 5 empties the deque here and leaves _hideHeadNum at 3, so
    // it is set anew before filling.
    while (!_showPageItems.empty() && _hideHeadNum < first) {
        ToSpare(_showPageItems.front());
        _showPageItems.pop_front();
        ++_hideHeadNum;
    }
    while (!_showPageItems.empty() && _hideHeadNum + shown() - 1 > last) {
        ToSpare(_showPageItems.back());
        _showPageItems.pop_back();
    }
    // Content pulled a full page or more beyond an end covers no page.
    if (first > last)
        return;
    if (_showPageItems.empty())
        _hideHeadNum = first;
    while (_hideHeadNum > first) {
        auto item = TakePageItem();
        ShowPage(_hideHeadNum - 1, item);
        // Placed after the callback, so this position wins over one set there.
        placeAt(item, _hideHeadNum - 1);
        _showPageItems.push_front(item);
        --_hideHeadNum;
    }
    while (_hideHeadNum + shown() <= last) {
        std::int32_t i = _hideHeadNum + shown();
        auto item = TakePageItem();
        ShowPage(i, item);
        placeAt(item, i);
        _showPageItems.push_back(item);
    }
}

void UIScrollPage::OnBeginDrag(Engine::UI::PointerEventData&) {
    _isDrag = true;
}

void UIScrollPage::OnEndDrag(Engine::UI::PointerEventData& eventData) {
    _isDrag = false;
    if (!_inited || _pages.empty())
        return;
    std::int32_t page;
    float dx = eventData.delta.x;
    if (std::fabs(dx) >= m_MinOffset) {
        // Dragging to the right brings back the page before.
        page = dx > 0 ? _currentPageIndex - 1 : _currentPageIndex + 1;
        page = std::clamp(page, 0, static_cast<std::int32_t>(m_PageNum) - 1);
    } else {
        float position = _rectScroll->horizontalNormalizedPosition();
        page = 0;
        for (std::size_t i = 1; i < _pages.size(); ++i) {
            // The strict comparison keeps the lower page on a tie.
            if (std::fabs(_pages[i] - position) <
                std::fabs(_pages[static_cast<std::size_t>(page)] - position)) {
                page = static_cast<std::int32_t>(i);
            }
        }
    }
    // SetPageNum may have raised m_PageNum since Init built _pages, so the index is bounded by
    // that list too.
    page = std::min(page, static_cast<std::int32_t>(_pages.size()) - 1);
    _currentPageIndex = page;
    _targethorizontal = _pages[static_cast<std::size_t>(page)];
}

}  // namespace Vorn::Framework
