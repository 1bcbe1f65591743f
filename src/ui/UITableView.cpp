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

std::int32_t UITableView::NumOfCell() const {
    return _numOfCell ? _numOfCell() : 0;
}

Vector2 UITableView::ViewportSize() const {
    auto view = viewport();
    return view ? view->rect().size() : Vector2{};
}

float UITableView::ContentOffset() const {
    Vector3 position = content()->localPosition();
    return IsVertical() ? position.y : position.x;
}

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
    InitCellList();
    if (IsVertical())
        SetHorizontal(false);
    _inited = true;
}

void UITableView::InitCellList() {
    auto contentRect = content();
    bool isVertical = IsVertical();
    std::int32_t count = NumOfCell();
    float extent = 0;
    Vector2 contentSize = contentRect->rect().size();
    float size = isVertical ? contentSize.y : contentSize.x;
    for (std::int32_t idx = 0; idx < count; ++idx) {
        if ((m_Cache == 0 || static_cast<std::uint32_t>(idx) >= m_Cache) &&
            std::fabs(extent) > size)
            break;
        auto cell = CreateCell();
        ShowCell(idx, cell);
        float gap = static_cast<float>(idx == 0 ? m_HeadPadding : m_Padding);
        Vector3 at = PositionOf(cell);
        if (isVertical) {
            extent -= gap;
            Place(cell, {at.x, extent, at.z});
        } else {
            extent += gap;
            Place(cell, {extent, at.y, at.z});
        }
        _showList.push_back(cell);
        extent += isVertical ? -HeightOf(cell) : WidthOf(cell);
    }
    float fitted = std::max(std::fabs(extent) + static_cast<float>(m_FootPadding), size);
    contentRect->SetSizeWithCurrentAnchors(
        isVertical ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal, fitted);
}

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

void UITableView::Recycle(const std::shared_ptr<SceneObject>& cell) {
    _unusedCells.push_back(cell);
    cell->SetActive(false);
}

void UITableView::Update() {
    if (!_inited || !content())
        return;
    NeedRecly();
    NeedCreate();
    NeedRestricted();
}

void UITableView::NeedRecly() {
    bool isVertical = IsVertical();
    Vector2 view = ViewportSize();
    for (;;) {
        if (_showList.empty())
            return;
        if (m_Cache > 0 && _showList.size() <= m_Cache)
            return;
        float offset = ContentOffset();
        auto first = _showList.front();
        Vector3 at = PositionOf(first);
        bool headGone =
            isVertical ? at.y - HeightOf(first) + offset > 0 : at.x + WidthOf(first) + offset < 0;
        if (headGone) {
            HideCell(_numHeadHide, first);
            Recycle(first);
            _showList.pop_front();
            ++_numHeadHide;
            continue;
        }
        auto last = _showList.back();
        Vector3 lastAt = PositionOf(last);
        bool tailGone =
            isVertical ? lastAt.y + offset < -10 - view.y : lastAt.x + offset > view.x + 10;
        if (tailGone) {
            HideCell(_numHeadHide + static_cast<std::int32_t>(_showList.size()) - 1, last);
            Recycle(last);
            _showList.pop_back();
            continue;
        }
        return;
    }
}

void UITableView::NeedCreate() {
    bool isVertical = IsVertical();
    Vector2 view = ViewportSize();
    auto contentRect = content();
    auto axis = isVertical ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal;
    float padding = static_cast<float>(m_Padding);
    float foot = static_cast<float>(m_FootPadding);
    // Resizing the content re-lays every cell under it, so the size is set once
    // after the cells are made.
    float fitted = -1;
    auto fit = [&] {
        if (fitted >= 0)
            contentRect->SetSizeWithCurrentAnchors(axis, fitted);
    };
    for (;;) {
        float offset = ContentOffset();
        // With no cell shown the head reference is the viewport's far end in
        // content space, so a list scrolled past all its cells refills upwards
        // from there.
        float a;
        if (!_showList.empty()) {
            Vector3 first = PositionOf(_showList.front());
            a = isVertical ? first.y : first.x;
        } else {
            a = isVertical ? -(view.y - foot) - offset : view.x - foot - offset;
        }
        // A gap narrower than the padding holds no part of the previous cell;
        // making it there would only recycle it on the next frame, and again
        // after that, for as long as the list rests there.
        bool headGap =
            _numHeadHide > 0 && (isVertical ? a + offset < 0 && a + padding + offset <= 0
                                            : a + offset > 0 && a - padding + offset >= 0);
        if (headGap) {
            auto cell = CreateCell();
            ShowCell(_numHeadHide - 1, cell);
            Vector3 at = PositionOf(cell);
            if (isVertical) {
                Place(cell, {at.x, a + HeightOf(cell) + padding, at.z});
            } else {
                Place(cell, {a - padding - WidthOf(cell), at.y, at.z});
            }
            _showList.push_front(cell);
            --_numHeadHide;
            if (_numHeadHide == 0) {
                // Item 0 sits exactly at the head padding; moving the content the
                // other way keeps everything where it is on screen.
                Vector3 placed = PositionOf(cell);
                float h = isVertical ? -placed.y - static_cast<float>(m_HeadPadding)
                                     : -placed.x + static_cast<float>(m_HeadPadding);
                Vector3 contentAt = contentRect->localPosition();
                Vector3 shift = isVertical ? Vector3{0, h, 0} : Vector3{h, 0, 0};
                contentRect->SetLocalPosition(contentAt - shift);
                for (const auto& shown : _showList)
                    Place(shown, PositionOf(shown) + shift);
            }
            continue;
        }

        float c;
        if (!_showList.empty()) {
            auto last = _showList.back();
            Vector3 lastAt = PositionOf(last);
            c = isVertical ? lastAt.y - HeightOf(last) : lastAt.x + WidthOf(last);
        } else {
            c = -offset;
        }
        std::int32_t count = NumOfCell();
        std::int32_t next = _numHeadHide + static_cast<std::int32_t>(_showList.size());
        bool tailGap = next < count &&
                       (isVertical ? c + offset > -view.y && c - padding + offset >= -10 - view.y
                                   : c + offset < view.x && c + padding + offset <= view.x + 10);
        if (!tailGap) {
            fit();
            return;
        }
        auto cell = CreateCell();
        ShowCell(next, cell);
        Vector3 at = PositionOf(cell);
        float s;
        if (isVertical) {
            Place(cell, {at.x, c - padding, at.z});
            s = std::max(view.y, std::fabs(c - padding - HeightOf(cell) - foot));
        } else {
            Place(cell, {c + padding, at.y, at.z});
            s = std::max(view.x, std::fabs(c + padding + WidthOf(cell) + foot));
        }
        _showList.push_back(cell);
        // The content only grows until the last item shows, then fits it exactly.
        if (next + 1 < count) {
            Vector2 current = contentRect->rect().size();
            s = std::max(s, std::max(fitted, isVertical ? current.y : current.x));
        }
        fitted = s;
    }
}

void UITableView::NeedRestricted() {
    if (_showList.empty()) {
        SetMovementType(MovementType::Elastic);
        return;
    }
    bool isVertical = IsVertical();
    Vector2 view = ViewportSize();
    float offset = ContentOffset();
    auto first = _showList.front();
    auto last = _showList.back();
    Vector3 firstAt = PositionOf(first);
    Vector3 lastAt = PositionOf(last);
    float b = (isVertical ? firstAt.y : firstAt.x) + offset;
    float d = (isVertical ? lastAt.y - HeightOf(last) : lastAt.x + WidthOf(last)) + offset;
    float head = static_cast<float>(m_HeadPadding);
    float foot = static_cast<float>(m_FootPadding);
    if (_numHeadHide == 0 && (isVertical ? b < -head : b > head)) {
        SetMovementType(MovementType::Elastic);
    } else if (_numHeadHide + static_cast<std::int32_t>(_showList.size()) < NumOfCell()) {
        SetMovementType(MovementType::Unrestricted);
    } else if (isVertical ? d > foot - view.y : d < view.x - foot) {
        SetMovementType(MovementType::Elastic);
    } else {
        SetMovementType(MovementType::Unrestricted);
    }
}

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

void UITableView::ReclyBackCell(std::int32_t start) {
    if (_showList.empty())
        return;
    start = std::clamp(start, 0, static_cast<std::int32_t>(_showList.size()) - 1);
    for (std::size_t k = static_cast<std::size_t>(start); k < _showList.size(); ++k)
        Recycle(_showList[k]);
    _showList.erase(_showList.begin() + start, _showList.end());
}

void UITableView::Insert(std::int32_t idx) {
    std::int32_t shown = static_cast<std::int32_t>(_showList.size());
    if (idx < _numHeadHide) {
        ++_numHeadHide;
    } else if (idx < _numHeadHide + shown) {
        std::int32_t position = idx - _numHeadHide;
        ShowCell(idx, _showList[static_cast<std::size_t>(position)]);
        ReclyBackCell(position + 1);
        NeedCreate();
    }
}

void UITableView::RemoveAt(std::int32_t idx) {
    std::int32_t shown = static_cast<std::int32_t>(_showList.size());
    if (idx < _numHeadHide) {
        --_numHeadHide;
    } else if (idx < _numHeadHide + shown) {
        std::int32_t position = idx - _numHeadHide;
        // Removing the first shown item recycles every cell; the item that
        // follows it takes its place, instead of the list refilling from the
        // viewport's far end and jumping back.
        Vector3 firstAt = PositionOf(_showList.front());
        ReclyBackCell(position);
        if (_showList.empty() && _numHeadHide < NumOfCell()) {
            auto cell = CreateCell();
            ShowCell(_numHeadHide, cell);
            Vector3 at = PositionOf(cell);
            Place(cell,
                  IsVertical() ? Vector3{at.x, firstAt.y, at.z} : Vector3{firstAt.x, at.y, at.z});
            _showList.push_back(cell);
        }
        NeedCreate();
    }
}

void UITableView::UpdateCellIdx(std::int32_t idx) {
    std::int32_t shown = static_cast<std::int32_t>(_showList.size());
    if (idx < _numHeadHide || idx >= _numHeadHide + shown)
        return;
    std::int32_t position = idx - _numHeadHide;
    const auto& cell = _showList[static_cast<std::size_t>(position)];
    auto lengthOf = [&] { return IsVertical() ? HeightOf(cell) : WidthOf(cell); };
    float before = lengthOf();
    ShowCell(idx, cell);
    // A refreshed item that changed size moves the later cells, as an insert does.
    if (lengthOf() != before && position + 1 < static_cast<std::int32_t>(_showList.size())) {
        ReclyBackCell(position + 1);
        NeedCreate();
    }
}

void UITableView::Clear() {
    for (const auto& cell : _showList)
        Engine::Object::DestroyImmediate(cell);
    for (const auto& cell : _unusedCells)
        Engine::Object::DestroyImmediate(cell);
    _showList.clear();
    _unusedCells.clear();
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
