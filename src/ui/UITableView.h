#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/Delegate.h"
#include "engine/ui/ScrollRect.h"

namespace Engine {
class SceneObject;
}
namespace Engine::UI {
class RectTransform;
}

namespace Vorn::Framework {

// A scroll view of one column (vertical) or one row (horizontal) of cells of
// any size. Only the cells at the viewport exist as active objects; they are
// filled through the scripts' callbacks by data index and reused as the list
// scrolls, so the cost of a frame does not depend on the number of items.
// Exposed to scripts. Main thread only.
class UITableView : public Engine::UI::ScrollRect {
public:
    using NumOfCellDelegate = Vorn::Delegate<std::int32_t()>;
    using OnShowCellDelegate =
        Vorn::Delegate<void(std::int32_t, std::shared_ptr<Engine::SceneObject>)>;
    using OnHideCellDelegate =
        Vorn::Delegate<void(std::int32_t, std::shared_ptr<Engine::SceneObject>)>;
    using OnCreateCellDelegate = Vorn::Delegate<void(std::shared_ptr<Engine::SceneObject>)>;

    // Lays the view out once; logs "cell is null" or "should set content and
    // viewport ,and viewport is content parent" when it cannot.
    void Init();
    // Recycles every shown cell and lays the view out again from item 0.
    void ResetTableView();
    // The caller changed item `idx` of its data before the call.
    void Insert(std::int32_t idx);
    void RemoveAt(std::int32_t idx);
    void UpdateCellIdx(std::int32_t idx);
    // Destroys every cell; Init starts over.
    void Clear();

    void SetNumOfCellDelegate(NumOfCellDelegate callback) { _numOfCell = std::move(callback); }
    void SetOnShowCellDelegate(OnShowCellDelegate callback) { _onShowCell = std::move(callback); }
    void SetOnHideCellDelegate(OnHideCellDelegate callback) { _onHideCell = std::move(callback); }
    void SetOnCreateCellDelegate(OnCreateCellDelegate callback) {
        _onCreateCell = std::move(callback);
    }

    // Write-only for scripts; they take effect at the next layout.
    void SetCell(std::shared_ptr<Engine::SceneObject> cell) { m_Cell = std::move(cell); }
    void SetPadding(std::int32_t padding) { m_Padding = padding; }
    void SetHeadPadding(std::int32_t padding) { m_HeadPadding = padding; }
    void SetFootPadding(std::int32_t padding) { m_FootPadding = padding; }
    void SetCache(std::uint32_t cache) { m_Cache = cache; }

    // The settings as set (the component registry reads them; scripts only write).
    const std::shared_ptr<Engine::SceneObject>& cell() const { return m_Cell; }
    std::int32_t padding() const { return m_Padding; }
    std::int32_t headPadding() const { return m_HeadPadding; }
    std::int32_t footPadding() const { return m_FootPadding; }
    std::uint32_t cache() const { return m_Cache; }

    // For inspection (tools and tests): the shown cells in data order, the data
    // index of the first one, the spare cells and whether the view is laid out.
    const std::deque<std::shared_ptr<Engine::SceneObject>>& shownCells() const { return _showList; }
    std::int32_t numHeadHide() const { return _numHeadHide; }
    std::size_t unusedCellCount() const { return _unusedCells.size(); }
    bool inited() const { return _inited; }

    std::string TypeName() const override { return "UITableView"; }
    void Update() override;

private:
    std::int32_t NumOfCell() const;
    bool IsVertical() const { return vertical(); }
    void InitCellList();
    std::shared_ptr<Engine::SceneObject> CreateCell();
    void ShowCell(std::int32_t index, const std::shared_ptr<Engine::SceneObject>& cell);
    void HideCell(std::int32_t index, const std::shared_ptr<Engine::SceneObject>& cell);
    void Recycle(const std::shared_ptr<Engine::SceneObject>& cell);
    void NeedRecly();
    void NeedCreate();
    void NeedRestricted();
    void ReclyBackCell(std::int32_t start);
    // The scroll offset along the view's axis (content y, or content x).
    float ContentOffset() const;
    Engine::Vector2 ViewportSize() const;

    std::shared_ptr<Engine::SceneObject> m_Cell;
    std::int32_t m_HeadPadding = 10;
    std::int32_t m_FootPadding = 10;
    std::int32_t m_Padding = 10;
    std::uint32_t m_Cache = 0;
    OnShowCellDelegate _onShowCell;
    OnHideCellDelegate _onHideCell;
    NumOfCellDelegate _numOfCell;
    OnCreateCellDelegate _onCreateCell;
    bool _inited = false;
    std::deque<std::shared_ptr<Engine::SceneObject>> _unusedCells;
    std::int32_t _numHeadHide = 0;
    std::deque<std::shared_ptr<Engine::SceneObject>> _showList;
};

}  // namespace Vorn::Framework
