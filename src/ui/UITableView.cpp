/*
 * Shows a list of items of differing lengths through reused cells. Layout is the centre: it
 * matches _itemLengths to the data's count, has VisibleWindow choose a range of items, lets
 * ShowWindow recycle, fill and measure cells, repeats while measuring changes the lengths, then
 * places the cells and sizes the content. Update and LateUpdate run it each frame once Init has
 * succeeded, and the calls that edit or scroll the list adjust lengths or offset and run it again.
 * _numHeadHide is the item index of the front cell in _showList.
 */
#include "ui/UITableView.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace Vorn::Framework {

using Engine::SceneObject;
using Engine::Vector2;
using Engine::Vector3;
using Engine::UI::RectTransform;

namespace {

// Null when the object's transform is not a RectTransform. HeightOf and WidthOf use the result
// unchecked, which is why Init rejects such a template.
std::shared_ptr<RectTransform> RectOf(const std::shared_ptr<SceneObject>& object) {
    return std::dynamic_pointer_cast<RectTransform>(object->transform());
}

Vector3 PositionOf(const std::shared_ptr<SceneObject>& cell) {
    return cell->transform()->localPosition();
}
void Place(const std::shared_ptr<SceneObject>& cell, Vector3 position) {
    cell->transform()->SetLocalPosition(position);
}
float HeightOf(const std::shared_ptr<SceneObject>& cell) {
    return RectOf(cell)->rect().height;
}
float WidthOf(const std::shared_ptr<SceneObject>& cell) {
    return RectOf(cell)->rect().width;
}

}  // namespace

// A missing callback or a negative answer counts as an empty list, so the result can be cast to an
// unsigned size.
std::int32_t UITableView::NumOfCell() const {
    return _numOfCell ? std::max(0, _numOfCell()) : 0;
}

float UITableView::ViewLength() const {
    auto view = viewport();
    if (!view)
        return 0;
    Vector2 size = view->rect().size();
    return IsVertical() ? size.y : size.x;
}

// Scrolling forward moves vertical content toward larger y but horizontal content toward smaller
// x; the sign flip makes the offset grow with the item index in both. Needs a non-null content.
float UITableView::ScrollOffset() const {
    Vector3 position = content()->localPosition();
    return IsVertical() ? position.y : -position.x;
}

void UITableView::SetScrollOffset(float offset) {
    auto contentRect = content();
    Vector3 at = contentRect->localPosition();
    contentRect->SetLocalPosition(IsVertical() ? Vector3{at.x, offset, at.z}
                                               : Vector3{-offset, at.y, at.z});
}

void UITableView::ShiftScrollOffset(float delta) {
    ShiftContent(IsVertical() ? Vector2{0, delta} : Vector2{-delta, 0});
}

void UITableView::ClampScrollOffset() {
    // Content of 500 in a view of 300 allows offsets from 0 to 200.
    float range = std::max(0.0f, ContentLength() - ViewLength());
    float offset = ScrollOffset();
    float clamped = std::clamp(offset, 0.0f, range);
    if (clamped != offset)
        SetScrollOffset(clamped);
}

float UITableView::LengthOf(const std::shared_ptr<SceneObject>& cell) const {
    return IsVertical() ? HeightOf(cell) : WidthOf(cell);
}

// A negative entry marks an item not yet measured; the template's length serves as its estimate
// until a cell has shown it.
float UITableView::ItemLength(std::size_t idx) const {
    float measured = _itemLengths[idx];
    return measured >= 0 ? measured : LengthOf(m_Cell);
}

// An item's start does not depend on its own length, so the starts up to idx stay valid and later
// ones are dropped. Storing a measurement equal to the estimate drops nothing.
void UITableView::SetItemLength(std::size_t idx, float length) {
    if (ItemLength(idx) != length)
        _startsValid = std::min(_startsValid, idx + 1);
    _itemLengths[idx] = length;
}

// Extends a running sum just as far as asked; _startsValid counts the leading entries that are up
// to date. With a head padding of 10, items of 50 and a padding of 5, the starts are 10, 65 and
// 120. idx may equal the item count: that extra entry is the end of the last item plus one
// padding.
float UITableView::ItemStart(std::size_t idx) {
    std::size_t count = _itemLengths.size();
    if (_itemStarts.size() != count + 1) {
        _itemStarts.resize(count + 1);
        _startsValid = 0;
    }
    if (_startsValid == 0) {
        _itemStarts[0] = static_cast<float>(m_HeadPadding);
        _startsValid = 1;
    }
    float padding = static_cast<float>(m_Padding);
    for (; _startsValid <= idx; ++_startsValid) {
        _itemStarts[_startsValid] =
            _itemStarts[_startsValid - 1] + ItemLength(_startsValid - 1) + padding;
    }
    return _itemStarts[idx];
}

float UITableView::ContentLength() {
    std::size_t count = _itemLengths.size();
    // The sum ends in a padding that no item follows, so the foot padding replaces it. Two items
    // from the example at ItemStart with a foot of 20 give 120 - 5 + 20 = 135.
    float items = count == 0 ? 0
                             : ItemStart(count) - static_cast<float>(m_Padding) +
                                   static_cast<float>(m_FootPadding);
    return std::max(items, ViewLength());
}

// Catches a count that changed without Insert or RemoveAt. The change is taken to be at the end of
// the list, and new items start unmeasured.
void UITableView::SyncItemCount() {
    std::size_t count = static_cast<std::size_t>(NumOfCell());
    if (count == _itemLengths.size())
        return;
    if (count < _itemLengths.size()) {
        // The data shrank without RemoveAt: cells past its end show nothing now.
        std::size_t shownEnd = static_cast<std::size_t>(_numHeadHide) + _showList.size();
        if (shownEnd > count) {
            if (static_cast<std::size_t>(_numHeadHide) >= count) {
                ReclyBackCell(0);
                _showList.clear();
            } else {
                // With item 3 in front, 5 cells shown and 6 items left, cells from position 3 on
                // are dropped and items 3 to 5 stay.
                ReclyBackCell(static_cast<std::int32_t>(count) - _numHeadHide);
            }
        }
        _startsValid = std::min(_startsValid, count);
    }
    _itemLengths.resize(count, -1);
}

std::pair<std::int32_t, std::int32_t> UITableView::VisibleWindow() {
    std::int32_t count = static_cast<std::int32_t>(_itemLengths.size());
    if (count == 0)
        return {0, -1};
    float from = ScrollOffset();
    float to = from + ViewLength();
    // Brings all the starts up to date, since the searches below read _itemStarts directly.
    ItemStart(static_cast<std::size_t>(count));
    auto endOf = [&](std::int32_t i) {
        return _itemStarts[static_cast<std::size_t>(i)] + ItemLength(static_cast<std::size_t>(i));
    };
    // Starts and ends grow with the index, so both edges are binary searches.
    std::int32_t lo = 0, hi = count;
    // Items of 50 with a padding of 10 and no head padding start at 0, 60, 120 and 180. At an
    // offset of 55 in a view of 100, first is 1, as item 0 ends at 50, and last is 2, as item 3
    // starts beyond 155.
    while (lo < hi) {
        std::int32_t mid = lo + (hi - lo) / 2;
        if (endOf(mid) > from)
            hi = mid;
        else
            lo = mid + 1;
    }
    std::int32_t first = lo;
    lo = first;
    hi = count;
    while (lo < hi) {
        std::int32_t mid = lo + (hi - lo) / 2;
        if (_itemStarts[static_cast<std::size_t>(mid)] < to)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::int32_t last = lo - 1;
    if (m_Cache > 0) {
        // At least the cache's number of cells stay shown: the ones shown
        // already first, so a short scroll recycles nothing.
        std::int32_t keep = static_cast<std::int32_t>(
            std::min<std::uint32_t>(m_Cache, static_cast<std::uint32_t>(count)));
        // Past the end of the list the first search yields count, so it is pulled back to a real
        // item.
        first = std::min(first, count - 1);
        last = std::max(last, first - 1);
        if (!_showList.empty()) {
            std::int32_t shownLast = _numHeadHide + static_cast<std::int32_t>(_showList.size()) - 1;
            if (_numHeadHide < first)
                first = std::max(_numHeadHide, last - keep + 1);
            if (shownLast > last)
                last = std::min(shownLast, first + keep - 1);
        }
        // The range grows forward, then backward where the data ends: with 10 items, a cache of 6
        // and nothing shown yet, a visible range of 7 to 9 becomes 4 to 9.
        last = std::min(std::max(last, first + keep - 1), count - 1);
        first = std::max(0, std::min(first, last - keep + 1));
    }
    return {first, last};
}

// Returns false when a newly shown cell's length differs from the one assumed, as the window was
// chosen with the old length. keptFirst and keptLast bound the items shown when Layout began.
// Cells that leave are recycled before new ones are needed, so CreateCell can reuse them at once.
bool UITableView::ShowWindow(std::int32_t first, std::int32_t last, std::int32_t keptFirst,
                             std::int32_t keptLast) {
    while (!_showList.empty() && _numHeadHide < first) {
        HideCell(_numHeadHide, _showList.front());
        Recycle(_showList.front());
        _showList.pop_front();
        ++_numHeadHide;
    }
    while (!_showList.empty() &&
           _numHeadHide + static_cast<std::int32_t>(_showList.size()) - 1 > last) {
        HideCell(_numHeadHide + static_cast<std::int32_t>(_showList.size()) - 1, _showList.back());
        Recycle(_showList.back());
        _showList.pop_back();
    }
    // With no cell left, filling starts at first instead of walking through the items in between.
    if (_showList.empty())
        _numHeadHide = std::max(0, first);
    if (first > last)
        return true;
    bool stable = true;
    // Items that come into view before cells that stay are measured in the
    // show callback; moving the content by what they grew keeps the cells on
    // screen still, and item 0 lands exactly at the head padding.
    std::int32_t shownLast = _numHeadHide + static_cast<std::int32_t>(_showList.size()) - 1;
    // True while a cell from before this layout is still shown; otherwise nothing on screen needs
    // holding still.
    bool anchored =
        !_showList.empty() && std::max(_numHeadHide, keptFirst) <= std::min(shownLast, keptLast);
    while (_numHeadHide > first) {
        std::int32_t idx = _numHeadHide - 1;
        auto cell = CreateCell();
        // The callback may resize the cell, so it runs before the length is measured.
        ShowCell(idx, cell);
        _showList.push_front(cell);
        --_numHeadHide;
        float before = ItemLength(static_cast<std::size_t>(idx));
        float measured = LengthOf(cell);
        SetItemLength(static_cast<std::size_t>(idx), measured);
        if (measured != before) {
            stable = false;
            // An estimate of 50 that measures 80 moves the later items by 30, so the offset grows
            // by 30 too.
            if (anchored)
                ShiftScrollOffset(measured - before);
        }
    }
    while (_numHeadHide + static_cast<std::int32_t>(_showList.size()) <= last) {
        std::int32_t idx = _numHeadHide + static_cast<std::int32_t>(_showList.size());
        auto cell = CreateCell();
        ShowCell(idx, cell);
        _showList.push_back(cell);
        // No shift is needed here, as an item added at the back moves none of the cells before it.
        float before = ItemLength(static_cast<std::size_t>(idx));
        float measured = LengthOf(cell);
        SetItemLength(static_cast<std::size_t>(idx), measured);
        stable = stable && measured == before;
    }
    return stable;
}

void UITableView::Layout() {
    SyncItemCount();
    // A script may resize a shown cell outside the show callback.
    for (std::size_t k = 0; k < _showList.size(); ++k)
        SetItemLength(static_cast<std::size_t>(_numHeadHide) + k, LengthOf(_showList[k]));
    // Measured items move the ones after them. Cells shown before this layout
    // stay where they are on screen, and a view resting at the end of the
    // content stays at its end.
    std::int32_t keptFirst = _numHeadHide;
    std::int32_t keptLast = _numHeadHide + static_cast<std::int32_t>(_showList.size()) - 1;
    float range = ContentLength() - ViewLength();
    // Judged before the passes, because they can change the range. Content no longer than the view
    // has a range of 0 and does not count as resting at its end.
    bool atEnd = !dragging() && range > 0 && std::fabs(ScrollOffset() - range) < 0.5f;
    // Each unstable pass measured an item for the first time at its size, so
    // the passes end; the bound only guards against a callback that resizes
    // its cell differently on every show.
    for (int pass = 0; pass < 32; ++pass) {
        auto [first, last] = VisibleWindow();
        bool stable = ShowWindow(first, last, keptFirst, keptLast);
        // Measuring may have moved the end. The offset follows it, and the new offset needs
        // another pass to choose its window.
        if (atEnd) {
            range = ContentLength() - ViewLength();
            if (range > 0 && ScrollOffset() != range) {
                SetScrollOffset(range);
                stable = false;
            }
        }
        if (stable)
            break;
    }
    bool isVertical = IsVertical();
    // Placing waits until the passes are over, as starts can change during them. The coordinate
    // across the scroll direction stays as it is.
    for (std::size_t k = 0; k < _showList.size(); ++k) {
        const auto& cell = _showList[k];
        float start = ItemStart(static_cast<std::size_t>(_numHeadHide) + k);
        Vector3 at = PositionOf(cell);
        Place(cell, isVertical ? Vector3{at.x, -start, at.z} : Vector3{start, at.y, at.z});
    }
    auto contentRect = content();
    float length = ContentLength();
    Vector2 size = contentRect->rect().size();
    if ((isVertical ? size.y : size.x) != length) {
        contentRect->SetSizeWithCurrentAnchors(
            isVertical ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal, length);
    }
}

// The checks come before the _inited test, so a repeated call still reports a broken setup. If one
// fails on the first call, the table stays idle, as Update waits for _inited.
void UITableView::Init() {
    if (Engine::Object::IsNull(m_Cell)) {
        Engine::Debug::LogError("cell is null");
        return;
    }
    auto contentRect = content();
    auto view = viewport();
    if (!contentRect || !view || contentRect->parent() != view) {
        Engine::Debug::LogError("should set content and viewport ,and viewport is content parent");
        return;
    }
    if (!RectOf(m_Cell)) {
        Engine::Debug::LogError("cell is not a UI object");
        return;
    }
    if (_inited)
        return;
    contentRect->SetPivot({0, 1});
    contentRect->SetAnchorMin({0, 1});
    contentRect->SetAnchorMax({0, 1});
    contentRect->SetSizeDelta(view->rect().size());
    contentRect->SetLocalPosition({0, 0, 0});
    m_Cell->SetActive(false);
    if (IsVertical())
        SetHorizontal(false);
    // Paddings and the template may have changed since the last layout.
    _itemLengths.clear();
    _startsValid = 0;
    Layout();
    // Set after the first layout, so Insert, RemoveAt and ScrollToCell return at once when a
    // callback calls them during it.
    _inited = true;
}

// Takes the spare cell that has waited longest, or copies the template. The create callback runs
// just for a new copy, before it gets its parent here, while the show callback runs for reused
// cells too and must overwrite what the last item left.
std::shared_ptr<SceneObject> UITableView::CreateCell() {
    std::shared_ptr<SceneObject> cell;
    if (!_unusedCells.empty()) {
        cell = _unusedCells.front();
        _unusedCells.pop_front();
    } else {
        cell = Engine::Object::Instantiate(m_Cell);
        if (_onCreateCell)
            _onCreateCell(cell);
    }
    cell->transform()->SetParent(content(), true);
    cell->transform()->SetLocalScale({1, 1, 1});
    // Supplies the coordinate across the scroll direction; Layout later replaces the one along it.
    cell->transform()->SetLocalPosition(m_Cell->transform()->localPosition());
    cell->SetActive(true);
    return cell;
}

void UITableView::ShowCell(std::int32_t index, const std::shared_ptr<SceneObject>& cell) {
    if (_onShowCell)
        _onShowCell(index, cell);
}

void UITableView::HideCell(std::int32_t index, const std::shared_ptr<SceneObject>& cell) {
    if (_onHideCell)
        _onHideCell(index, cell);
}

// The caller must also take the cell out of _showList, or it would be both shown and up for reuse.
void UITableView::Recycle(const std::shared_ptr<SceneObject>& cell) {
    _unusedCells.push_back(cell);
    cell->SetActive(false);
}

void UITableView::Update() {
    if (!_inited || !content())
        return;
    // This asks for the count every frame, so items appended to the data appear without a call to
    // Insert.
    Layout();
    NeedRestricted();
}

void UITableView::LateUpdate() {
    ScrollRect::LateUpdate();
    // Inertia and the elastic pull move the content after Update; the cells
    // follow before the frame is drawn.
    if (_inited && content())
        Layout();
}

// Makes the movement elastic when a gap shows at either end of the list, so the view is pulled
// back, and unrestricted while cells fill it.
void UITableView::NeedRestricted() {
    if (_showList.empty()) {
        SetMovementType(MovementType::Elastic);
        return;
    }
    // b and d: where the first cell starts and the last one ends, measured
    // from the viewport's leading edge.
    float view = ViewLength();
    float offset = ScrollOffset();
    auto last = _showList.back();
    float b = ItemStart(static_cast<std::size_t>(_numHeadHide)) - offset;
    float d = ItemStart(static_cast<std::size_t>(_numHeadHide) + _showList.size() - 1) +
              LengthOf(last) - offset;
    float head = static_cast<float>(m_HeadPadding);
    float foot = static_cast<float>(m_FootPadding);
    // ItemStart(0) is the head padding, so this holds when the offset is negative, with the list
    // pulled past its start.
    if (_numHeadHide == 0 && b > head) {
        SetMovementType(MovementType::Elastic);
    } else if (_numHeadHide + static_cast<std::int32_t>(_showList.size()) < NumOfCell()) {
        // More items follow the last shown cell, so its end is not the end of the list.
        SetMovementType(MovementType::Unrestricted);
    } else if (d < view - foot) {
        // With a view of 300 and a foot padding of 10, a last cell ending at 280 leaves too large
        // a gap.
        SetMovementType(MovementType::Elastic);
    } else {
        SetMovementType(MovementType::Unrestricted);
    }
}

// Starts again at item 0 with lengths measured afresh. The old cells are kept for reuse, so after
// a change of template they would still be copies of the former one; Clear followed by Init makes
// new ones.
void UITableView::ResetTableView() {
    for (const auto& cell : _showList)
        Recycle(cell);
    _showList.clear();
    _numHeadHide = 0;
    if (auto contentRect = content())
        contentRect->SetLocalPosition({0, 0, 0});
    _inited = false;
    Init();
}

// start is a position in _showList, not an item index. The hide callback does not run here, unlike
// in ShowWindow. The empty case returns first because the clamp's upper bound would be -1.
void UITableView::ReclyBackCell(std::int32_t start) {
    if (_showList.empty())
        return;
    start = std::clamp(start, 0, static_cast<std::int32_t>(_showList.size()) - 1);
    for (std::size_t k = static_cast<std::size_t>(start); k < _showList.size(); ++k)
        Recycle(_showList[k]);
    _showList.erase(_showList.begin() + start, _showList.end());
}

// The first layout measures the items in view, which settles the range to clamp to. If the clamp
// moves the content, other items may be in view and a second layout shows them.
void UITableView::RelayoutAfterChange() {
    Layout();
    float offset = ScrollOffset();
    ClampScrollOffset();
    if (ScrollOffset() != offset)
        Layout();
}

// Call this once the data holds the new item and before the next layout. Layout compares the
// counts, so an early call has the last entry cut off as surplus, and a late one finds the growth
// already added at the end.
void UITableView::Insert(std::int32_t idx) {
    if (!_inited)
        return;
    std::int32_t count = static_cast<std::int32_t>(_itemLengths.size());
    idx = std::clamp(idx, 0, count);
    std::int32_t shown = static_cast<std::int32_t>(_showList.size());
    _itemLengths.insert(_itemLengths.begin() + idx, -1.0f);
    _startsValid = std::min(_startsValid, static_cast<std::size_t>(idx));
    if (idx < _numHeadHide) {
        // The cells on screen keep showing the same items where they are.
        ++_numHeadHide;
        ShiftScrollOffset(ItemLength(static_cast<std::size_t>(idx)) +
                          static_cast<float>(m_Padding));
    } else if (idx < _numHeadHide + shown) {
        // From idx on the cells now belong to other items, so they are recycled and the layout
        // shows that part again.
        ReclyBackCell(idx - _numHeadHide);
    }
    RelayoutAfterChange();
}

// As with Insert, the data must have changed already. An index out of range is ignored here, while
// Insert clamps it.
void UITableView::RemoveAt(std::int32_t idx) {
    std::int32_t count = static_cast<std::int32_t>(_itemLengths.size());
    if (!_inited || idx < 0 || idx >= count)
        return;
    std::int32_t shown = static_cast<std::int32_t>(_showList.size());
    // Read before the erase, while idx still names the removed item.
    float removed = ItemLength(static_cast<std::size_t>(idx)) + static_cast<float>(m_Padding);
    _itemLengths.erase(_itemLengths.begin() + idx);
    _startsValid = std::min(_startsValid, static_cast<std::size_t>(idx));
    if (idx < _numHeadHide) {
        --_numHeadHide;
        ShiftScrollOffset(-removed);
    } else if (idx < _numHeadHide + shown) {
        // The following items move up into the place of the removed one.
        ReclyBackCell(idx - _numHeadHide);
        if (_showList.empty())
            _numHeadHide = idx;
    }
    RelayoutAfterChange();
}

// An item that is not shown needs no refresh, as the show callback runs for it when it comes into
// view.
void UITableView::UpdateCellIdx(std::int32_t idx) {
    std::int32_t shown = static_cast<std::int32_t>(_showList.size());
    if (idx < _numHeadHide || idx >= _numHeadHide + shown)
        return;
    const auto& cell = _showList[static_cast<std::size_t>(idx - _numHeadHide)];
    ShowCell(idx, cell);
    // A refreshed item that changed size moves the later cells, as an insert does.
    RelayoutAfterChange();
}

void UITableView::ScrollToCell(std::int32_t idx, ScrollAlignment alignment) {
    if (!_inited || !content())
        return;
    // Done before the clamp, so an item just added to the data can be the target.
    SyncItemCount();
    std::int32_t count = static_cast<std::int32_t>(_itemLengths.size());
    if (count == 0)
        return;
    idx = std::clamp(idx, 0, count - 1);
    // Leftover inertia would carry the view away from the target.
    StopMovement();
    // Showing the item measures it and the items around it; aiming again at
    // the measured layout ends on it.
    for (int pass = 0; pass < 4; ++pass) {
        auto i = static_cast<std::size_t>(idx);
        float start = ItemStart(i);
        float length = ItemLength(i);
        float before = static_cast<float>(idx == 0 ? m_HeadPadding : m_Padding);
        float after = static_cast<float>(idx == count - 1 ? m_FootPadding : m_Padding);
        float view = ViewLength();
        float target = 0;
        // For a middle item at 500 with a length of 50, a padding of 5 and a view of 300, Top
        // gives 495, Center 375 and Bottom 255.
        switch (alignment) {
            case ScrollAlignment::Top:
                target = start - before;
                break;
            case ScrollAlignment::Center:
                target = start + length / 2 - view / 2;
                break;
            case ScrollAlignment::Bottom:
                target = start + length + after - view;
                break;
        }
        // Items near either end cannot always reach the asked alignment without scrolling past the
        // content.
        target = std::clamp(target, 0.0f, std::max(0.0f, ContentLength() - view));
        // The first pass runs the layout even at the right offset, since the items there may not
        // be measured yet.
        if (pass > 0 && target == ScrollOffset())
            break;
        SetScrollOffset(target);
        Layout();
    }
}

// Destroys shown and spare cells alike and returns the table to its state before Init, which must
// run again before anything is shown.
void UITableView::Clear() {
    for (const auto& cell : _showList)
        Engine::Object::DestroyImmediate(cell);
    for (const auto& cell : _unusedCells)
        Engine::Object::DestroyImmediate(cell);
    _showList.clear();
    _unusedCells.clear();
    _itemLengths.clear();
    _startsValid = 0;
    _numHeadHide = 0;
    auto contentRect = content();
    auto view = viewport();
    if (contentRect && view) {
        contentRect->SetLocalPosition({0, 0, 0});
        contentRect->SetSizeDelta(view->rect().size());
    }
    _inited = false;
}

}  // namespace Vorn::Framework
