/*
 * Sets up a table view together with the list behind it, and judges the view by comparing its
 * cells with that list. The view asks for the count and reports shows and hides through delegates.
 * The harness turns each index into a data id at that moment and remembers which cell shows which
 * id. Tests change the ids or sizes, scroll by offset or drag, and then compare VisibleCells()
 * with Expected() or call Consistent(). Because ids stay with their items while indices shift, a
 * cell left showing the wrong item after an insertion or removal is found.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/UITableView.h"

namespace VornTest {

// A table view on a 400 x 400 viewport whose top-left corner sits at screen
// (200, 500), over a list of data ids the test changes as a script would.
// Positions are measured along the scroll axis from the viewport's leading
// edge (top, or left), so one script runs against both orientations.
struct TableViewHarness {
    static constexpr float kViewLength = 400;
    static constexpr float kCross = 300;
    static constexpr float kItem = 80;
    // Used only to work out expected positions. Nothing here passes it to the view, so it has to
    // equal the padding the view itself applies.
    static constexpr float kPadding = 10;

    struct Visible {
        int id;
        float start;  // along the axis, from the viewport's leading edge
        // Compares starts exactly and without tolerance, so expected positions must be values that
        // floats reach without rounding.
        bool operator==(const Visible&) const = default;
    };

    TableViewHarness(const std::shared_ptr<Engine::UI::Canvas>& canvas, bool vertical, int count,
                     float viewLength = kViewLength, float itemLength = kItem)
        : vertical(vertical), viewLength(viewLength), itemLength(itemLength) {
        using Engine::SceneObject;
        using Engine::UI::RectTransform;
        auto viewObject = SceneObject::Create<RectTransform>("list");
        viewObject->transform()->SetParent(canvas->transform(), false);
        viewRect = std::static_pointer_cast<RectTransform>(viewObject->transform());
        viewRect->SetPivot({0, 1});
        viewRect->SetSizeDelta(vertical ? Engine::Vector2{kCross, viewLength}
                                        : Engine::Vector2{viewLength, kCross});
        viewRect->SetAnchoredPosition({-200, 200});
        viewObject->AddComponent<Engine::UI::Image>();
        auto contentObject = SceneObject::Create<RectTransform>("content");
        contentObject->transform()->SetParent(viewRect, false);
        content = std::static_pointer_cast<RectTransform>(contentObject->transform());
        // Window templates pin the content to the viewport's top-left corner.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetLocalPosition({0, 0, 0});
        auto cellObject = SceneObject::Create<RectTransform>("cell");
        cellObject->transform()->SetParent(content, false);
        auto cellRect = std::static_pointer_cast<RectTransform>(cellObject->transform());
        cellRect->SetAnchorMin({0, 1});
        cellRect->SetAnchorMax({0, 1});
        cellRect->SetPivot({0, 1});
        cellRect->SetSizeDelta(SizeAlong(itemLength));
        // The 7 lies across the scroll axis, so it does not affect any start measured along it.
        cellRect->SetLocalPosition(vertical ? Engine::Vector3{7, 0, 0} : Engine::Vector3{0, -7, 0});
        cellTemplate = cellObject;

        view = viewObject->AddComponent<Vorn::Framework::UITableView>();
        view->SetContent(content);
        view->SetVertical(vertical);
        view->SetHorizontal(!vertical);
        view->SetCell(cellTemplate);
        // Ids begin equal to their indices and drift apart once the test edits the list. nextId is
        // the first unused one, so an added item cannot be mistaken for an existing one.
        for (int i = 0; i < count; ++i)
            ids.push_back(i);
        nextId = count;
        // The delegates capture this and read the list at each call, so edits to ids show up
        // without setting them again.
        view->SetNumOfCellDelegate(Vorn::Framework::UITableView::NumOfCellDelegate::FromCallable(
            [this] { return static_cast<std::int32_t>(ids.size()); }));
        view->SetOnCreateCellDelegate(
            Vorn::Framework::UITableView::OnCreateCellDelegate::FromCallable(
                [this](std::shared_ptr<Engine::SceneObject> cell) {
                    ++created;
                    // Read when a cell is created, so changing the flag later affects new cells
                    // only.
                    if (cellImages)
                        cell->AddComponent<Engine::UI::Image>();
                }));
        view->SetOnShowCellDelegate(Vorn::Framework::UITableView::OnShowCellDelegate::FromCallable(
            [this](std::int32_t index, std::shared_ptr<Engine::SceneObject> cell) {
                OnShow(index, cell);
            }));
        view->SetOnHideCellDelegate(Vorn::Framework::UITableView::OnHideCellDelegate::FromCallable(
            [this](std::int32_t index, std::shared_ptr<Engine::SceneObject> cell) {
                OnHide(index, cell);
            }));
    }

    // The view calls back into this harness, so it goes with it.
    ~TableViewHarness() {
        // The view may already have been destroyed along with its parent. When it has not, it goes
        // here in the destructor body, while the lists and maps its callbacks use still exist.
        if (!Engine::Object::IsNull(viewRect))
            Engine::Object::DestroyImmediate(viewRect->sceneObject());
    }
    // The delegates hold this object's address, so a copy would share the view while the callbacks
    // still wrote to the original. Deleting the copies also rules out moves.
    TableViewHarness(const TableViewHarness&) = delete;
    TableViewHarness& operator=(const TableViewHarness&) = delete;

    Engine::Vector2 SizeAlong(float length) const {
        return vertical ? Engine::Vector2{kCross, length} : Engine::Vector2{length, kCross};
    }
    float SizeOf(int id) const {
        // Sizes are looked up by id and not by index, so an item keeps its length when others are
        // inserted before it.
        auto it = sizes.find(id);
        return it == sizes.end() ? itemLength : it->second;
    }

    // Plays the part of a list script: sets the cell to its item's size and records the pair. A
    // failed assertion only leaves this function, before the cell is recorded, so Consistent()
    // will report it too.
    void OnShow(std::int32_t index, const std::shared_ptr<Engine::SceneObject>& cell) {
        ASSERT_GE(index, 0);
        ASSERT_LT(static_cast<std::size_t>(index), ids.size());
        int id = ids[static_cast<std::size_t>(index)];
        auto rect = std::static_pointer_cast<Engine::UI::RectTransform>(cell->transform());
        // Resizes only on a real difference, so showing an item of unchanged length does not touch
        // the rect.
        if (!(rect->sizeDelta() == SizeAlong(SizeOf(id))))
            rect->SetSizeDelta(SizeAlong(SizeOf(id)));
        showing[cell.get()] = id;
        if (recordShows)
            shownIndices.push_back(index);
        ++shows;
    }
    // Looks up the id in the list as it is now. If id 2 is taken out of 0, 1, 2, 3 before its cell
    // is hidden, index 2 already means id 3 and the hide counts as unpaired.
    void OnHide(std::int32_t index, const std::shared_ptr<Engine::SceneObject>& cell) {
        ++hides;
        auto it = showing.find(cell.get());
        // Every hide names the index and cell of the show it ends.
        if (it == showing.end() || it->second != ids[static_cast<std::size_t>(index)])
            ++unpairedHides;
        if (it != showing.end())
            showing.erase(it);
    }

    // The scroll offset: how far the list has moved forward.
    float Offset() const {
        Engine::Vector3 p = content->localPosition();
        // Moving forward shifts the content up, towards positive y, or left, towards negative x.
        // The sign is turned so that forward is positive in both orientations.
        return vertical ? p.y : -p.x;
    }
    void SetOffset(float offset) {
        Engine::Vector3 p = content->localPosition();
        content->SetLocalPosition(vertical ? Engine::Vector3{p.x, offset, p.z}
                                           : Engine::Vector3{-offset, p.y, p.z});
    }
    // The cell's pivot is its leading corner, so its local position is its start within the
    // content. With the default sizes the second cell sits at 80 + 10 = 90, and at an offset of 50
    // it starts at 40.
    float StartOf(const std::shared_ptr<Engine::SceneObject>& cell) const {
        Engine::Vector3 p = cell->transform()->localPosition();
        return vertical ? -p.y - Offset() : p.x - Offset();
    }
    float LengthOf(const std::shared_ptr<Engine::SceneObject>& cell) const {
        auto rect = std::static_pointer_cast<Engine::UI::RectTransform>(cell->transform())->rect();
        return vertical ? rect.height : rect.width;
    }

    // Shown cells that overlap the viewport, in list order.
    std::vector<Visible> VisibleCells() const {
        std::vector<Visible> out;
        for (const auto& cell : view->shownCells()) {
            float start = StartOf(cell);
            // Both comparisons are strict, so a cell that merely touches an edge of the viewport
            // is not visible.
            if (start < viewLength && start + LengthOf(cell) > 0)
                out.push_back({showing.at(cell.get()), start});
        }
        return out;
    }

    // What should be visible when data item `firstId` starts at `start`.
    std::vector<Visible> Expected(int firstId, float start) const {
        std::vector<Visible> out;
        std::size_t at = 0;
        while (at < ids.size() && ids[at] != firstId)
            ++at;
        for (; at < ids.size() && start < viewLength; ++at) {
            int id = ids[at];
            // An item that ends before the viewport is left out, but its length still moves the
            // start on for the next one.
            if (start + SizeOf(id) > 0)
                out.push_back({id, start});
            start += SizeOf(id) + kPadding;
        }
        return out;
    }

    // Every shown cell shows the item of its index, cells follow each other
    // at the padding, the viewport is covered wherever items remain, and no
    // shown cell lies wholly outside the viewport.
    ::testing::AssertionResult Consistent() const {
        const auto& cells = view->shownCells();
        for (std::size_t k = 0; k < cells.size(); ++k) {
            // The k-th shown cell stands for the item k places after the hidden head.
            std::size_t index = static_cast<std::size_t>(view->numHeadHide()) + k;
            if (index >= ids.size() || showing.count(cells[k].get()) == 0 ||
                showing.at(cells[k].get()) != ids[index]) {
                return ::testing::AssertionFailure()
                       << "cell " << k << " does not show item " << index;
            }
            if (!cells[k]->activeSelf())
                return ::testing::AssertionFailure() << "cell " << k << " is inactive";
            if (k > 0) {
                float expected = StartOf(cells[k - 1]) + LengthOf(cells[k - 1]) + kPadding;
                if (std::abs(StartOf(cells[k]) - expected) > 0.01f) {
                    return ::testing::AssertionFailure()
                           << "cell " << k << " starts at " << StartOf(cells[k]) << ", expected "
                           << expected;
                }
            }
        }
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (StartOf(cells[k]) >= viewLength || StartOf(cells[k]) + LengthOf(cells[k]) <= 0) {
                // Cells out of view are accepted only when a cache is set and the view holds no
                // more cells than that. With no cache, each one is a failure.
                if (view->cache() == 0 || cells.size() > view->cache())
                    return ::testing::AssertionFailure() << "cell " << k << " is out of view";
            }
        }
        if (!ids.empty() && !cells.empty()) {
            // The padding before a cell may show alone; the item before it may not.
            if (view->numHeadHide() > 0 && StartOf(cells.front()) > kPadding + 0.01f) {
                return ::testing::AssertionFailure() << "a gap before the first cell";
            }
            auto& last = cells.back();
            std::size_t shownEnd = static_cast<std::size_t>(view->numHeadHide()) + cells.size();
            // The next item would start one padding after the last cell. If that cell ends at 385,
            // the next would start at 395, inside a viewport of 400, and should have been shown.
            if (shownEnd < ids.size() &&
                StartOf(last) + LengthOf(last) + kPadding < viewLength - 0.01f) {
                return ::testing::AssertionFailure() << "a gap after the last cell";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Presses at the viewport's centre and drags the list forward by `distance`
    // (backward when negative); the first of five moves starts the drag.
    void Drag(Engine::UI::EventSystem& events, float distance) {
        Engine::Vector2 from{400, 300};
        // The first move is used up in starting the drag, so the pointer travels 5/4 of the
        // distance. For 100 it goes 125 in steps of 25, and the four remaining steps scroll by
        // 100.
        float pointer = distance * 5 / 4;
        // The list follows the pointer, so forward means dragging up in a vertical list and left
        // in a horizontal one.
        Engine::Vector2 to =
            vertical ? Engine::Vector2{400, 300 + pointer} : Engine::Vector2{400 - pointer, 300};
        events.Drag(from, to, 5);
    }

    bool vertical;
    float viewLength;
    float itemLength;
    std::shared_ptr<Engine::UI::RectTransform> viewRect;
    std::shared_ptr<Engine::UI::RectTransform> content;
    std::shared_ptr<Engine::SceneObject> cellTemplate;
    std::shared_ptr<Vorn::Framework::UITableView> view;
    // The data in list order: the position is the index the view uses, and the value is the item's
    // lasting identity.
    std::vector<int> ids;
    int nextId = 0;
    std::unordered_map<int, float> sizes;
    // The id each shown cell stands for, entered by OnShow and removed by OnHide. A cell without
    // an entry counts as not shown.
    std::map<const Engine::SceneObject*, int> showing;
    // Turn off for long runs, where shownIndices would grow with each show. The counters go on
    // either way.
    bool recordShows = true;
    bool cellImages = true;
    std::vector<std::int32_t> shownIndices;
    int created = 0;
    long shows = 0;
    long hides = 0;
    // Hides that do not match the show they end. Tests can expect zero as long as ids still match
    // the indices when cells are hidden.
    long unpairedHides = 0;
};

}  // namespace VornTest
