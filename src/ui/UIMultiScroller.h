#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/Delegate.h"
#include "engine/Behaviour.h"
#include "engine/Vector3.h"

namespace Engine {
class SceneObject;
}
namespace Engine::UI {
class RectTransform;
class ScrollRect;
}  // namespace Engine::UI

namespace Vorn::Framework {

class UIMultiScrollIndex;

// A grid of equal cells, maxPerLine to a line, of which viewCount lines (at
// least the viewport's worth) are kept alive wherever the content is; spare
// items are hidden and reused, and new item objects are made at most one per
// frame to spread the cost of a first fill.
// Main thread only.
class UIMultiScroller : public Engine::Behaviour {
public:
    // Horizontal: lines are columns; Vertical: lines are rows.
    enum class Arrangement { Horizontal = 0, Vertical = 1 };
    using OnItemCreateHandler =
        Vorn::Delegate<void(std::int32_t, std::shared_ptr<Engine::SceneObject>)>;
    using OnItemRecycleHandler =
        Vorn::Delegate<void(std::int32_t, std::shared_ptr<Engine::SceneObject>)>;

    Arrangement _movement = Arrangement::Horizontal;
    std::int32_t maxPerLine = 5;
    std::int32_t spacingX = 5;
    std::int32_t spacingY = 5;
    std::int32_t cellWidth = 500;
    std::int32_t cellHeight = 100;
    std::int32_t viewCount = 6;
    std::shared_ptr<Engine::SceneObject> itemTemplate;
    std::shared_ptr<Engine::UI::RectTransform> _content;
    std::shared_ptr<Engine::UI::ScrollRect> _ScrollRect;  // stored only
    OnItemCreateHandler OnItemCreate;
    OnItemRecycleHandler OnItemRecycle;
    float VisibleRegionHeight = 0;
    std::int32_t VisibleRegionRows = 0;
    // Set in a window template: at start the scroller runs Init with this
    // count; negative leaves Init to a script.
    std::int32_t initDataCount = -1;

    // Runs once; the data count cannot change afterwards.
    void Init(std::int32_t dataCount);
    void ResetScroller();
    // A window template can bind this to the scroll view's value change; the
    // position is not used.
    void OnValueChange(Engine::Vector2 pos);
    std::shared_ptr<Engine::SceneObject> GetItemByIndex(std::int32_t index) const;
    Engine::Vector3 GetPosition(std::int32_t i) const;
    float GetScrollbarValueByIndex(std::int32_t currIndex) const;
    float GetScrollbarValueByPosY(float currY) const;
    std::int32_t DataCount() const { return _dataCount; }
    // The `Start` property: Init has run.
    bool StartFlag() const { return init; }

    // For inspection: the live items, in the order they were made live.
    const std::vector<std::shared_ptr<UIMultiScrollIndex>>& itemList() const { return _itemList; }
    std::size_t pendingInstantiations() const { return _instantiateQueue.size(); }

    std::string TypeName() const override { return "UIMultiScroller"; }
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    float LinePitch() const;
    std::int32_t FirstLine() const;
    std::int32_t LinesAlive() const;
    void Recycle(const std::shared_ptr<UIMultiScrollIndex>& item);
    void MakeLive(const std::shared_ptr<UIMultiScrollIndex>& item, std::int32_t index);

    std::int32_t _index = -1;
    std::vector<std::shared_ptr<UIMultiScrollIndex>> _itemList;
    std::int32_t _dataCount = 0;
    std::deque<std::int32_t> _instantiateQueue;
    std::deque<std::shared_ptr<UIMultiScrollIndex>> _unUsedQueue;
    bool init = false;
};

}  // namespace Vorn::Framework
