#include <gtest/gtest.h>

#include <string>

#include "../binding/ScriptHarness.h"
#include "TableViewHarness.h"
#include "binding/EngineScriptExports.h"
#include "ui/ScriptExports.h"
#include "support/UIFixture.h"

using namespace Engine;
using namespace Engine::UI;
using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::Testing::Eval;
using VornTest::TableViewHarness;

namespace {

class TableViewScriptTest : public VornTest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        Vorn::Script::Binding::OpenEngineScriptExports(state);
        Vorn::Framework::UI::OpenUIScriptExports(state);
    }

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
         "5 0 4 5"},
        {"the view is equal to itself",
         "return view == view.gameObject:GetComponent('UITableView')", "true"},
        {"a removed item re-shows the cells after it", R"(
            table.remove(items, 2); shown = {}
            view:RemoveAt(1)
            return #shown .. ' ' .. shown[1])",
         "4 1"},
        {"nil clears a callback",
         "view:SetOnShowCellDelegate(nil); shown = {}; view:UpdateCellIdx(0); return #shown", "0"},
        {"a wrong argument is a script error", "return pcall(view.Insert, view, 'x')", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(state, c.code), c.expected) << c.name;
    // The head padding the script set placed the first cell.
    EXPECT_EQ(list.view->shownCells().front()->transform()->localPosition().y, -5);
    EXPECT_EQ(list.view->padding(), 20);
    EXPECT_EQ(list.view->shownCells()[1]->name(), "mail 3");
}
