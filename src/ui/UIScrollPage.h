#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/Delegate.h"
#include "engine/Behaviour.h"
#include "engine/Vector3.h"
#include "engine/ui/EventHandlers.h"

namespace Engine {
class SceneObject;
}
namespace Engine::UI {
class ScrollRect;
}

namespace Vorn::Framework {

// A horizontal pager beside a scroll view: pages of the viewport's width,
// made from a template and recycled as they come into view; on release the
// view glides to the nearest page, or to the next one after a flick.
// Main thread only.
class UIScrollPage : public Engine::Behaviour,
                     public Engine::UI::IBeginDragHandler,
                     public Engine::UI::IEndDragHandler {
public:
    using OnShowPageDelegate =
        Vorn::Delegate<void(std::int32_t, std::shared_ptr<Engine::SceneObject>)>;
    // Has a field but no setter, and is never called.
    using OnHidePageDelegate =
        Vorn::Delegate<void(std::int32_t, std::shared_ptr<Engine::SceneObject>)>;

    void Init();
    void Reset();
    void SetOnShowDelegate(OnShowPageDelegate callback) { _onShowPage = std::move(callback); }

    std::uint32_t PageNum() const { return m_PageNum; }
    void SetPageNum(std::uint32_t value) { m_PageNum = std::max<std::uint32_t>(value, 1); }
    float Smooting() const { return m_Smooting; }
    void SetSmooting(float value) { m_Smooting = std::max(value, 1.0f); }
    float MinOffset() const { return m_MinOffset; }
    void SetMinOffset(float value) { m_MinOffset = std::max(value, 1.0f); }
    std::shared_ptr<Engine::SceneObject> PageItem() const { return m_PageItem; }
    void SetPageItem(std::shared_ptr<Engine::SceneObject> item) { m_PageItem = std::move(item); }
    // Set in a window template: the pager runs Init itself when it starts.
    bool InitOnStart() const { return m_InitOnStart; }
    void SetInitOnStart(bool value) { m_InitOnStart = value; }

    // For inspection: the page snapped to last, the page values, the shown
    // page items in page order and the page of the first one.
    std::int32_t currentPageIndex() const { return _currentPageIndex; }
    const std::vector<float>& pages() const { return _pages; }
    const std::deque<std::shared_ptr<Engine::SceneObject>>& showPageItems() const {
        return _showPageItems;
    }
    std::int32_t hideHeadNum() const { return _hideHeadNum; }

    std::string TypeName() const override { return "UIScrollPage"; }
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnBeginDrag(Engine::UI::PointerEventData& eventData) override;
    void OnEndDrag(Engine::UI::PointerEventData& eventData) override;

private:
    std::shared_ptr<Engine::SceneObject> TakePageItem();
    void ShowPage(std::int32_t index, const std::shared_ptr<Engine::SceneObject>& item);
    void ToSpare(const std::shared_ptr<Engine::SceneObject>& item);
    float ViewportWidth() const;
    // Shows exactly the pages the viewport covers.
    void ShowCoveredPages();

    std::uint32_t m_PageNum = 10;
    float m_Smooting = 10;
    float m_MinOffset = 1;
    std::shared_ptr<Engine::SceneObject> m_PageItem;
    bool m_InitOnStart = false;
    OnShowPageDelegate _onShowPage;
    OnHidePageDelegate _onHidePage;
    bool _inited = false;
    std::shared_ptr<Engine::UI::ScrollRect> _rectScroll;
    std::vector<float> _pages;
    std::int32_t _currentPageIndex = -1;
    float _targethorizontal = 0;
    bool _isDrag = false;
    float _startime = 0;
    float _delay = 0.1f;
    Engine::Vector3 _startPageItemPos;
    std::deque<std::shared_ptr<Engine::SceneObject>> _unusedPageItems;
    std::deque<std::shared_ptr<Engine::SceneObject>> _showPageItems;
    std::int32_t _hideHeadNum = 0;
};

}  // namespace Vorn::Framework
