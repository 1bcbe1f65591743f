/*
 * Runs short Lua snippets against live list widgets, compares the text each one returns with an
 * expected string, then looks at the same widgets from C++. The fixture opens the engine exports
 * and the UI exports in one Lua state, and the tests pass scene objects and widgets to it as
 * globals. The cases of a table run in order on that state, so Lua globals, callbacks and scroll
 * position left by one case are the starting point of the next. A case cannot be moved or dropped
 * without checking the ones after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "../binding/ScriptHarness.h"
#include "TableViewHarness.h"
#include "binding/EngineScriptExports.h"
#include "engine/content/ComponentRegistry.h"
#include "support/UIFixture.h"
#include "ui/ListComponentTypes.h"
#include "ui/ScriptExports.h"
#include "ui/UIMultiScroller.h"

using namespace Engine;
using namespace Engine::UI;
using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::Testing::Eval;
using VornTest::TableViewHarness;

namespace {

// GoogleTest builds a new fixture for each test, so Lua globals never pass from one test to
// another, only from case to case within a test.
class TableViewScriptTest : public VornTest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // Both export sets are needed: the snippets mix engine calls such as transform:Find and
        // GetComponent with the list classes under Vorn.Framework.
        Vorn::Script::Binding::OpenEngineScriptExports(state);
        Vorn::Framework::UI::OpenUIScriptExports(state);
    }

    // Destroyed with the fixture, after TearDown has run, so objects held by Lua globals may still
    // be referenced while the scene is taken down.
    LuaState state;
};

}  // namespace

TEST_F(TableViewScriptTest, ScriptsFillTheListThroughTheirCallbacks) {
    TableViewHarness list(canvas, true, 0);
    // The script brings its own callbacks and settings.
    list.view->SetNumOfCellDelegate(nullptr);
    list.view->SetOnShowCellDelegate(nullptr);
    list.view->SetOnHideCellDelegate(nullptr);
    list.view->SetOnCreateCellDelegate(nullptr);
    state.SetGlobal("view", list.view);
    state.SetGlobal("template", list.cellTemplate);
    // With HeadPadding 5 and Padding 20 the cells are 80 high and item i starts at 5 + 100 * i.
    // Items 0 to 3 therefore show at first, the last one ending at 385. Item 20 starts at 2005,
    // and scrolling it to the top stops 20 short of that, at 1985, which is exactly where item 19
    // ends, so 20 is the first index shown. The scroll case then returns to item 0, which the
    // checks after the loop rely on.
    struct Case {
        const char* name;
        const char* code;
        const char* expected;
    } cases[] = {
        {"the class and its callback constructors",
         "local T = Vorn.Framework.UITableView; return type(T.NumOfCellDelegate) .. "
         "type(T.OnShowCellDelegate) .. "
         "type(T.OnHideCellDelegate) .. type(T.OnCreateCellDelegate)",
         "tabletabletabletable"},
        {"settings are write-only",
         "view.Padding = 20; view.HeadPadding = 5; view.Cache = 0; return view.Padding", "nil"},
        {"callbacks fill the cells", R"(
            items, shown, made = {}, {}, 0
            for i = 1, 50 do items[i] = 'mail ' .. i end
            view:SetNumOfCellDelegate(Vorn.Framework.UITableView.NumOfCellDelegate(function() return #items end))
            view:SetOnCreateCellDelegate(function(cell) made = made + 1 end)
            view:SetOnShowCellDelegate(function(idx, cell) shown[#shown + 1] = idx; cell.name = items[idx + 1] end)
            view:SetOnHideCellDelegate(function(idx, cell) end)
            view.Cell = template
            view:Init()
            return #shown .. ' ' .. shown[1] .. ' ' .. shown[#shown] .. ' ' .. made)",
         "4 0 3 4"},  // item 4 would start at 405, past the 400 high viewport
        {"the view is equal to itself",
         "return view == view.gameObject:GetComponent('UITableView')", "true"},
        {"a removed item re-shows the cells after it", R"(
            table.remove(items, 2); shown = {}
            view:RemoveAt(1)
            return #shown .. ' ' .. shown[1])",
         "3 1"},
        {"a script scrolls to an item", R"(
            local Align = Vorn.Framework.UITableView.ScrollAlignment
            shown = {}
            view:ScrollToCell(20, Align.Top)
            local at = shown[1] .. ' ' .. view.content.anchoredPosition.y
            view:ScrollToCell(0, Align.Top)
            return at)",
         "20 1985"},
        {"nil clears a callback",
         "view:SetOnShowCellDelegate(nil); shown = {}; view:UpdateCellIdx(0); return #shown", "0"},
        {"a wrong argument is a script error", "return pcall(view.Insert, view, 'x')", "false"},
    };
    // A failed case does not stop the loop, so one early failure, such as in the case that calls
    // Init, can bring down several later ones. Look at the first reported name first.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(state, c.code), c.expected) << c.name;
    // The head padding the script set placed the first cell.
    EXPECT_EQ(list.view->shownCells().front()->transform()->localPosition().y, -5);
    // Scripts read nil from these settings, so only the C++ getter can show that the assignment
    // arrived.
    EXPECT_EQ(list.view->padding(), 20);
    // Cell indexes count from 0 and Lua tables from 1, so cell 1 takes items[2]. That was 'mail 2'
    // until the script removed it, and 'mail 3' has moved into its place.
    EXPECT_EQ(list.view->shownCells()[1]->name(), "mail 3");
}

// Scripts add and drive the pager and the grid scroller; a window template can
// have either run Init by itself when it starts.
TEST_F(TableViewScriptTest, ScriptsDriveThePagerAndTheGridScroller) {
    // The script adds its components by type name, and the registry lookup further down uses a
    // name too, so the types have to be registered before either happens.
    Vorn::Framework::RegisterListComponentTypes();
    // Builds a scroll view as view, content and page, each the same size. The names and the
    // nesting matter: Lua finds the page by the path 'content/page', and the C++ side reaches it
    // as the first child of the first child.
    auto makeView = [&](const char* name, Vector2 size) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(canvas->transform(), false);
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetPivot({0, 1});
        rect->SetSizeDelta(size);
        auto content = SceneObject::Create<RectTransform>("content");
        content->transform()->SetParent(rect, false);
        auto contentRect = std::static_pointer_cast<RectTransform>(content->transform());
        contentRect->SetPivot({0, 1});
        contentRect->SetAnchorMin({0, 1});
        contentRect->SetAnchorMax({0, 1});
        contentRect->SetSizeDelta(size);
        auto scroll = object->AddComponent<ScrollRect>();
        scroll->SetContent(contentRect);
        auto page = SceneObject::Create<RectTransform>("page");
        page->transform()->SetParent(contentRect, false);
        std::static_pointer_cast<RectTransform>(page->transform())->SetSizeDelta(size);
        return object;
    };
    auto pager = makeView("pager", {400, 300});
    auto grid = makeView("grid", {600, 300});
    // The objects go in as plain scene objects without a pager or a grid, because adding those
    // components from Lua is part of the test.
    state.SetGlobal("pagerObject", pager);
    state.SetGlobal("gridObject", grid);
    // The pager is a local of its snippet, while 'grid' and 'made' are globals on purpose, since
    // the evaluations after the loop go on using them. The pager result "4 1 0 0" reads as four
    // pages, one show call, for page 0, and current page 0. The grid reports Start as false
    // because nothing has called Init on it yet.
    struct Case {
        const char* name;
        const char* code;
        const char* expected;
    } cases[] = {
        {"a pager shows its first page", R"(
            shownPages = {}
            local pager = pagerObject:AddComponent('UIScrollPage')
            pager.PageNum = 4
            pager.PageItem = pagerObject.transform:Find('content/page').gameObject
            pager:SetOnShowDelegate(function(idx, page) shownPages[#shownPages + 1] = idx end)
            pager:Init()
            return pager.PageNum .. ' ' .. #shownPages .. ' ' .. shownPages[1] .. ' ' .. pager.currentPageIndex)",
         "4 1 0 0"},
        {"a grid makes its items", R"(
            made = {}
            grid = gridObject:AddComponent('UIMultiScroller')
            grid:SetOnItemCreate(function(idx, item) made[#made + 1] = idx end)
            return tostring(grid.Start))",
         "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(state, c.code), c.expected) << c.name;
    // Fetches the component that the script added, so that C++ can give it the content and the
    // item template before the script calls Init.
    auto scroller = grid->GetComponent<Vorn::Framework::UIMultiScroller>();
    ASSERT_NE(scroller, nullptr);
    scroller->_content = std::static_pointer_cast<RectTransform>(grid->transform()->GetChild(0));
    scroller->itemTemplate = grid->transform()->GetChild(0)->GetChild(0)->sceneObject();
    EXPECT_EQ(Eval(state, "grid:Init(12); return grid.DataCount .. ' ' .. tostring(grid.Start)"),
              "12 true");
    // A quarter of a second of frames passes before 'made' is read, so the test does not demand
    // that Init creates the items within the call itself.
    for (int i = 0; i < 15; ++i)
        player.Step(1.0f / 60);
    // One create callback for each of the 12 data entries, and an item can be looked up by its
    // index.
    EXPECT_EQ(Eval(state, "return #made .. ' ' .. tostring(grid:GetItemByIndex(3) ~= nil)"),
              "12 true");

    // From a template: the field asks for Init at start.
    auto templated = makeView("templated", {400, 300});
    // Nothing calls Init on this scroller; the field set below has to bring it about.
    auto fromContent = templated->AddComponent<Vorn::Framework::UIMultiScroller>();
    fromContent->_content =
        std::static_pointer_cast<RectTransform>(templated->transform()->GetChild(0));
    const auto* info = ComponentRegistry::Instance().Find("UIMultiScroller");
    ASSERT_NE(info, nullptr);
    // Goes through the registry's field setter with a 64-bit integer in a Variant instead of
    // touching the member, so the conversion to the field's own type is covered as well.
    info->FindField("initDataCount")->set(*fromContent, Variant(std::int64_t{7}));
    // One frame must be enough for the scroller to start with its 7 entries.
    player.Step(1.0f / 60);
    EXPECT_TRUE(fromContent->StartFlag());
    EXPECT_EQ(fromContent->DataCount(), 7);
}
