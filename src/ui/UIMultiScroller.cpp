#include "ui/UIMultiScroller.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/UIMultiScrollIndex.h"

namespace Vorn::Framework {

using Engine::SceneObject;
using Engine::Vector2;
using Engine::Vector3;

Vector3 UIMultiScroller::GetPosition(std::int32_t i) const {
    std::int32_t column = i % maxPerLine;
    std::int32_t row = i / maxPerLine;
    if (_movement == Arrangement::Vertical) {
        return {static_cast<float>(column * (cellWidth + spacingX)),
                static_cast<float>(-row * (cellHeight + spacingY)), 0};
    }
    // Each line is a column of maxPerLine items; columns follow each other at
    // cellWidth, without a gap.
    return {static_cast<float>(row * cellWidth),
            static_cast<float>(-column * (cellHeight + spacingY)), 0};
}

float UIMultiScroller::LinePitch() const {
    // Columns follow each other at cellWidth (GetPosition), so the first line,
    // the lines alive and the content's width all use that pitch.
    return static_cast<float>(_movement == Arrangement::Vertical ? cellHeight + spacingY
                                                                 : cellWidth);
}

std::int32_t UIMultiScroller::FirstLine() const {
    if (!_content)
        return 0;
    Vector2 anchored = _content->anchoredPosition();
    float pitch = LinePitch();
    if (pitch <= 0)
        return 0;
    float line = _movement == Arrangement::Vertical ? std::floor(anchored.y / pitch)
                                                    : std::floor(-anchored.x / pitch);
    // Far past the end the line only has to be past the data.
    return static_cast<std::int32_t>(std::clamp(line, 0.0f, static_cast<float>(_dataCount)));
}

std::int32_t UIMultiScroller::LinesAlive() const {
    // viewCount lines, or as many as the viewport can show at once when it is
    // longer, so that no part of it is ever left without its items.
    auto view = _ScrollRect ? _ScrollRect->viewport() : nullptr;
    if (!view && _content)
        view = std::dynamic_pointer_cast<Engine::UI::RectTransform>(_content->parent());
    float pitch = LinePitch();
    if (!view || pitch <= 0)
        return viewCount;
    Vector2 size = view->rect().size();
    float length = _movement == Arrangement::Vertical ? size.y : size.x;
    return std::max(viewCount, static_cast<std::int32_t>(std::ceil(length / pitch)) + 1);
}

void UIMultiScroller::Init(std::int32_t dataCount) {
    if (init)
        return;
    _dataCount = dataCount;
    if (_content) {
        std::int32_t lines = (dataCount + maxPerLine - 1) / maxPerLine;
        // An empty grid has no lines and no gaps.
        float size = lines == 0 ? 0.0f
                     : _movement == Arrangement::Vertical
                         ? static_cast<float>(lines * cellHeight + (lines - 1) * spacingY)
                         : static_cast<float>(lines * cellWidth);
        if (_movement == Arrangement::Vertical) {
            _content->SetSizeWithCurrentAnchors(Engine::UI::RectTransform::Axis::Vertical, size);
        } else {
            _content->SetSizeWithCurrentAnchors(Engine::UI::RectTransform::Axis::Horizontal, size);
        }
    }
    _itemList.clear();
    _instantiateQueue.clear();
    _unUsedQueue.clear();
    init = true;
    OnValueChange({});
}

void UIMultiScroller::Recycle(const std::shared_ptr<UIMultiScrollIndex>& item) {
    if (OnItemRecycle)
        OnItemRecycle(item->Index(), item->sceneObject());
    // A spare item left showing would show stale data where the window has no
    // item to put over it (past the end of the data).
    item->sceneObject()->SetActive(false);
    _unUsedQueue.push_back(item);
}

void UIMultiScroller::MakeLive(const std::shared_ptr<UIMultiScrollIndex>& item,
                               std::int32_t index) {
    item->sceneObject()->SetActive(true);
    item->SetScroller(std::static_pointer_cast<UIMultiScroller>(shared_from_this()));
    item->SetIndex(index);
    _itemList.push_back(item);
    if (OnItemCreate)
        OnItemCreate(index, item->sceneObject());
}

void UIMultiScroller::OnValueChange(Vector2) {
    if (!init)
        return;
    std::int32_t p = FirstLine();
    if (p == _index || p < 0)
        return;
    _index = p;
    std::int32_t low = p * maxPerLine;
    std::int32_t high = maxPerLine * (p + LinesAlive());
    for (std::size_t k = _itemList.size(); k-- > 0;) {
        auto item = _itemList[k];
        if (item->Index() >= low && item->Index() < high)
            continue;
        _itemList.erase(_itemList.begin() + static_cast<std::ptrdiff_t>(k));
        Recycle(item);
    }
    for (std::int32_t index = low; index < high; ++index) {
        if (index < 0 || index >= _dataCount)
            continue;
        bool live = std::any_of(_itemList.begin(), _itemList.end(),
                                [index](const auto& item) { return item->Index() == index; });
        if (live)
            continue;
        // An index still waiting for its object gets that one, not a second.
        if (std::find(_instantiateQueue.begin(), _instantiateQueue.end(), index) !=
            _instantiateQueue.end())
            continue;
        if (!_unUsedQueue.empty()) {
            auto item = _unUsedQueue.front();
            _unUsedQueue.pop_front();
            MakeLive(item, index);
        } else {
            _instantiateQueue.push_back(index);
        }
    }
}

void UIMultiScroller::Start() {
    if (initDataCount >= 0)
        Init(initDataCount);
}

void UIMultiScroller::Update() {
    // The live window follows the content however it moved, with or without
    // a value-changed binding in the window template.
    OnValueChange({});
    if (_instantiateQueue.empty() || !itemTemplate || !_content)
        return;
    std::int32_t index = _instantiateQueue.front();
    _instantiateQueue.pop_front();
    auto object = Engine::Object::Instantiate(itemTemplate);
    object->transform()->SetParent(_content, false);
    object->transform()->SetLocalPosition({0, 0, 0});
    object->transform()->SetLocalScale({1, 1, 1});
    object->SetActive(true);
    auto item = object->GetComponent<UIMultiScrollIndex>();
    if (!item)
        item = object->AddComponent<UIMultiScrollIndex>();
    MakeLive(item, index);
}

std::shared_ptr<SceneObject> UIMultiScroller::GetItemByIndex(std::int32_t index) const {
    for (const auto& item : _itemList) {
        if (item->Index() == index)
            return item->sceneObject();
    }
    return nullptr;
}

void UIMultiScroller::ResetScroller() {
    _index = -1;
    if (_content) {
        Vector2 anchored = _content->anchoredPosition();
        if (_movement == Arrangement::Vertical) {
            anchored.y = 0;
        } else {
            anchored.x = 0;
        }
        _content->SetAnchoredPosition(anchored);
    }
    for (const auto& item : _itemList)
        Recycle(item);
    _itemList.clear();
    OnValueChange({});
}

float UIMultiScroller::GetScrollbarValueByPosY(float currY) const {
    float contentHeight = _content ? _content->rect().height : 0;
    float m = std::max(0.0f, contentHeight - VisibleRegionHeight);
    if (m > 0 && currY < GetPosition(VisibleRegionRows / 2).y) {
        return std::max(0.001f, 1 - (-0.5f * VisibleRegionHeight - currY) / m);
    }
    return 1;
}

float UIMultiScroller::GetScrollbarValueByIndex(std::int32_t currIndex) const {
    return GetScrollbarValueByPosY(GetPosition(currIndex).y -
                                   0.5f * static_cast<float>(cellHeight));
}

void UIMultiScroller::LateUpdate() {
    // The scroll view's inertia moves the content after Update.
    OnValueChange({});
}

void UIMultiScroller::OnDestroy() {
    _itemList.clear();
    itemTemplate.reset();
    _content.reset();
    _unUsedQueue.clear();
    OnItemCreate = nullptr;
}

}  // namespace Vorn::Framework
