/*
 * Makes the table view, the pager and the multi scroller usable from scripts. One call registers
 * UITableView, then its enum and callback types in a module named after that class, then the other
 * two classes. Each entry ties a script name to a member function or to a small lambda that
 * forwards to the object. The names are plain strings, so renaming a C++ member leaves scripts
 * untouched, while changing a string breaks the scripts that use it.
 */
#include "ui/TableViewScriptExports.h"

#include "binding/Binding.h"
#include "engine/SceneObject.h"
#include "engine/ui/ScrollRect.h"
#include "ui/UIMultiScroller.h"
#include "ui/UIScrollPage.h"
#include "ui/UITableView.h"

namespace Vorn::Framework {

// ScrollRect and Behaviour are only named as bases below; this function does not register them.
void OpenTableViewScriptExports(Vorn::Script::Binding::LuaState& state) {
    using Vorn::Script::Binding::RegisterDelegate;
    state
        .Module("Vorn.Framework")
        // view:Init(); ResetTableView(); Insert(idx); RemoveAt(idx); UpdateCellIdx(idx); Clear();
        // SetNumOfCellDelegate(fn() -> count); SetOnShowCellDelegate(fn(idx, cell));
        // SetOnHideCellDelegate(fn(idx, cell)); SetOnCreateCellDelegate(fn(cell)): nil clears one.
        // ScrollToCell(idx, UITableView.ScrollAlignment.Top | Center | Bottom).
        // Cell (GameObject), Padding, HeadPadding, FootPadding, Cache: write-only.
        .Class<UITableView>("UITableView")
        .Base<Engine::UI::ScrollRect>()
        .Method("Init", &UITableView::Init)
        .Method("ResetTableView", &UITableView::ResetTableView)
        .Method("Insert", &UITableView::Insert)
        .Method("RemoveAt", &UITableView::RemoveAt)
        .Method("UpdateCellIdx", &UITableView::UpdateCellIdx)
        .Method("Clear", &UITableView::Clear)
        .Method("ScrollToCell", &UITableView::ScrollToCell)
        .Method("SetNumOfCellDelegate",
                [](UITableView& self, const UITableView::NumOfCellDelegate& d) {
                    // The lambda's parameter type fixes which callback type the script's argument
                    // has to become. This one takes no argument and returns the cell count as a
                    // 32-bit integer.
                    self.SetNumOfCellDelegate(d);
                })
        .Method("SetOnShowCellDelegate",
                [](UITableView& self, const UITableView::OnShowCellDelegate& d) {
                    // Called with the index first and the cell object second, the same order as
                    // the hide callback.
                    self.SetOnShowCellDelegate(d);
                })
        .Method("SetOnHideCellDelegate",
                [](UITableView& self, const UITableView::OnHideCellDelegate& d) {
                    self.SetOnHideCellDelegate(d);
                })
        .Method("SetOnCreateCellDelegate",
                [](UITableView& self, const UITableView::OnCreateCellDelegate& d) {
                    // Unlike the show and hide callbacks, this one gets the cell alone, without an
                    // index.
                    self.SetOnCreateCellDelegate(d);
                })
        .WriteOnlyProperty("Cell",
                           [](UITableView& self, std::shared_ptr<Engine::SceneObject> cell) {
                               // The lambda owns its copy of the shared pointer, so moving it on
                               // saves a reference count change.
                               self.SetCell(std::move(cell));
                           })
        .WriteOnlyProperty("Padding",
                           [](UITableView& self, std::int32_t value) { self.SetPadding(value); })
        .WriteOnlyProperty("HeadPadding", [](UITableView& self,
                                             std::int32_t value) { self.SetHeadPadding(value); })
        .WriteOnlyProperty("FootPadding", [](UITableView& self,
                                             std::int32_t value) { self.SetFootPadding(value); })
        .WriteOnlyProperty("Cache",
                           [](UITableView& self, std::uint32_t value) { self.SetCache(value); })
        .Equality()
        .End();
    // Vorn.Framework.UITableView.NumOfCellDelegate(fn) and the others wrap a
    // script function into the view's callback types. The show and hide
    // callbacks share one native type, so both names make the same kind.
    auto callbacks = state.Module("Vorn.Framework.UITableView");
    // The enum values carry the C++ constants themselves, so a script passes
    // UITableView.ScrollAlignment.Center straight to ScrollToCell without a number of its own.
    callbacks.Enum<UITableView::ScrollAlignment>(
        "ScrollAlignment", {{"Top", UITableView::ScrollAlignment::Top},
                            {"Center", UITableView::ScrollAlignment::Center},
                            {"Bottom", UITableView::ScrollAlignment::Bottom}});
    // The signature in the template argument must match the view's callback type; when one
    // changes, change the other too.
    RegisterDelegate<std::int32_t()>(callbacks, "NumOfCellDelegate");
    RegisterDelegate<void(std::int32_t, std::shared_ptr<Engine::SceneObject>)>(
        callbacks, "OnShowCellDelegate");
    // Registered separately although the signature repeats, so that scripts can use either name.
    RegisterDelegate<void(std::int32_t, std::shared_ptr<Engine::SceneObject>)>(
        callbacks, "OnHideCellDelegate");
    RegisterDelegate<void(std::shared_ptr<Engine::SceneObject>)>(callbacks, "OnCreateCellDelegate");

    // Starts again from the state because the chain above has ended and callbacks points at the
    // nested module. The End after UIScrollPage leads back to Vorn.Framework, so UIMultiScroller
    // is registered there as well.
    state
        .Module("Vorn.Framework")
        // pager:Init(); Reset(); SetOnShowDelegate(fn(idx, page)); PageNum, Smooting,
        // MinOffset, PageItem (GameObject) (rw); currentPageIndex (r).
        .Class<UIScrollPage>("UIScrollPage")
        .Base<Engine::Behaviour>()
        .Method("Init", &UIScrollPage::Init)
        .Method("Reset", &UIScrollPage::Reset)
        .Method("SetOnShowDelegate",
                [](UIScrollPage& self, const UIScrollPage::OnShowPageDelegate& d) {
                    // Properties given a getter and a setter can be read and written from scripts;
                    // currentPageIndex gets a getter alone and so stays read-only.
                    self.SetOnShowDelegate(d);
                })
        .Property("PageNum", &UIScrollPage::PageNum, &UIScrollPage::SetPageNum)
        .Property("Smooting", &UIScrollPage::Smooting, &UIScrollPage::SetSmooting)
        .Property("MinOffset", &UIScrollPage::MinOffset, &UIScrollPage::SetMinOffset)
        .Property("PageItem", &UIScrollPage::PageItem, &UIScrollPage::SetPageItem)
        .Property("currentPageIndex", &UIScrollPage::currentPageIndex)
        .Equality()
        .End()
        // grid:Init(dataCount); ResetScroller(); GetItemByIndex(i) -> GameObject or nil;
        // GetPosition(i) -> Vector3; GetScrollbarValueByIndex(i); GetScrollbarValueByPosY(y);
        // SetOnItemCreate(fn(idx, item)); SetOnItemRecycle(fn(idx, item)); DataCount, Start (r).
        .Class<UIMultiScroller>("UIMultiScroller")
        .Base<Engine::Behaviour>()
        .Method("Init", &UIMultiScroller::Init)
        .Method("ResetScroller", &UIMultiScroller::ResetScroller)
        .Method("GetItemByIndex", &UIMultiScroller::GetItemByIndex)
        .Method("GetPosition", &UIMultiScroller::GetPosition)
        .Method("GetScrollbarValueByIndex", &UIMultiScroller::GetScrollbarValueByIndex)
        .Method("GetScrollbarValueByPosY", &UIMultiScroller::GetScrollbarValueByPosY)
        .Method("SetOnItemCreate",
                [](UIMultiScroller& self, const UIMultiScroller::OnItemCreateHandler& d) {
                    // The scroller keeps its handlers in public members, so this assigns directly
                    // instead of calling a setter. A new handler replaces the earlier one rather
                    // than joining it.
                    self.OnItemCreate = d;
                })
        .Method("SetOnItemRecycle",
                [](UIMultiScroller& self, const UIMultiScroller::OnItemRecycleHandler& d) {
                    // Replaces the recycle handler in the same way and leaves the create handler
                    // as it was; a script that needs both sets each one.
                    self.OnItemRecycle = d;
                })
        .Property("DataCount", &UIMultiScroller::DataCount)
        .Property("Start", &UIMultiScroller::StartFlag)
        .Equality()
        .End();
}

}  // namespace Vorn::Framework
