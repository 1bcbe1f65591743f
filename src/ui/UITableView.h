#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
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
// any size. The content spans every item: an item's length is what its cell
// measured when last shown, or the template's until then. Each frame the cells
// shown are exactly the items the viewport covers, however far the content
// moved; they are filled through the scripts' callbacks by data index and
// reused, so only the visible items cost work. Exposed to scripts. Main thread
// only.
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

    enum class ScrollAlignment { Top = 0, Center = 1, Bottom = 2 };
    // Moves the content so item `idx` sits at the viewport's top (left), centre
    // or bottom (right), with the padding around it, within the content's range.
    void ScrollToCell(std::int32_t idx, ScrollAlignment alignment);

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
    void LateUpdate() override;

private:
    std::int32_t NumOfCell() const;
    bool IsVertical() const { return vertical(); }
    std::shared_ptr<Engine::SceneObject> CreateCell();
    void ShowCell(std::int32_t index, const std::shared_ptr<Engine::SceneObject>& cell);
    void HideCell(std::int32_t index, const std::shared_ptr<Engine::SceneObject>& cell);
    void Recycle(const std::shared_ptr<Engine::SceneObject>& cell);
    void NeedRestricted();
    void ReclyBackCell(std::int32_t start);

    // Layout along the scroll axis, in content units from the content's
    // leading edge. Items not yet shown count the template's length.
    float LengthOf(const std::shared_ptr<Engine::SceneObject>& cell) const;
    float ItemLength(std::size_t idx) const;
    void SetItemLength(std::size_t idx, float length);
    float ItemStart(std::size_t idx);
    float ContentLength();
    // Follows a count that changed without Insert or RemoveAt.
    void SyncItemCount();
    // Shows exactly the items the viewport covers, places every shown cell and
    // sizes the content to all items.
    void Layout();
    // Recycles the shown cells outside [first, last] and shows the missing ones;
    // false when a new measurement moved items, so the window must be found
    // again. Items shown before [keptFirst, keptLast] (the cells this frame
    // started with) move the content so those cells stay still on screen.
    bool ShowWindow(std::int32_t first, std::int32_t last, std::int32_t keptFirst,
                    std::int32_t keptLast);
    // Finds the items the viewport covers, widened to the cache size.
    std::pair<std::int32_t, std::int32_t> VisibleWindow();
    // The scroll offset along the view's axis: how far the list moved forward.
    float ScrollOffset() const;
    void SetScrollOffset(float offset);
    void ShiftScrollOffset(float delta);
    void ClampScrollOffset();
    // After a change of the data: lays out, clamps the position into the
    // content's range and lays out again where that moved it.
    void RelayoutAfterChange();
    float ViewLength() const;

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
    // Measured length per item, negative until shown; starts of items from
    // _startsValid on are recomputed on demand.
    std::vector<float> _itemLengths;
    std::vector<float> _itemStarts;
    std::size_t _startsValid = 0;
};

}  // namespace Vorn::Framework
