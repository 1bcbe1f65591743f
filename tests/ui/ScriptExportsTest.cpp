/*
 * Drives the UI from Lua and checks that both sides see the same data. Clicks made in C++ travel
 * from the widget through the window's facade to the event bridge, whose Lua handler writes one
 * line per event into the global table got. The tests run short chunks through Run and compare the
 * returned text, covering event parameters and tags, window properties, listeners on widget
 * events, and a handler that raises an error. Chunks share one Lua state, so globals set in one
 * are visible in the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "binding/Binding.h"
#include "binding/EngineScriptExports.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "script/LuaEventBridge.h"
#include "script/ScriptExports.h"
#include "support/UIFixture.h"
#include "ui/ScriptExports.h"
#include "ui/UIEventSink.h"
#include "ui/UIFacade.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Vorn::Framework::UI;
using Vorn::Script::Binding::LuaException;
using Vorn::Script::Binding::LuaState;

namespace {

// A state with the engine, script and UI exports, the UI's events going to the
// bridge, and a window "Shop" with a button and a slider wired as elements.
class ScriptExportsTest : public VornTest::UIFixture {
protected:
    // The exports are opened before the first script runs, because that script already uses them.
    // The window stays inactive until the button is wired to the facade.
    void SetUp() override {
        UIFixture::SetUp();
        Vorn::Script::Binding::OpenEngineScriptExports(state);
        Vorn::Framework::Lua::OpenScriptExports(state);
        OpenUIScriptExports(state);
        InstallUIScriptExports();
        window = SceneObject::Create<RectTransform>("Shop");
        window->SetActive(false);
        window->transform()->SetParent(canvas->transform(), false);
        auto facade = window->AddComponent<UIFacade>();
        facade->SetUiName("Shop");
        button = Widget("btnBuy", {-100, 0})->AddComponent<Button>();
        slider = Widget("slider", {100, 0})->AddComponent<Slider>();
        facade->AddElement(button, UIElement::ElementType::BUTTON, "btnBuy",
                           UIEventType::PointerClick);
        window->SetActive(true);
        state.SetGlobal("window", window);
        state.SetGlobal("slider", slider);
        // Later chunks need got, lastParam, lastTag and facade, so these are globals; a local
        // would end with this chunk. A table or userdata has no stable text, so show records just
        // its type, and the raw values are kept in lastParam and lastTag for closer checks.
        Run(R"(
            got = {}
            local function show(v)
                if type(v) == 'table' or type(v) == 'userdata' then return type(v) end
                return tostring(v)
            end
            Vorn.Framework.Lua.LuaEventBridge.Instance:SetStringEventHandler(function(id, sender, param, tag)
                got[#got + 1] = id .. '|' .. show(sender and sender.gameObject.name) .. '|' .. show(param) .. '|' .. show(tag)
                lastParam, lastTag = param, tag
            end)
            facade = window:GetComponent('UIFacade')
        )");
    }
    void TearDown() override {
        // The bridge is reached through a static instance while the handler is a function of this
        // fixture's Lua state, so it is cleared before that state goes away.
        Vorn::Framework::Lua::LuaEventBridge::Instance()->SetStringEventHandler({});
        UIEventSink::SetHandler({});
        UIFixture::TearDown();
    }

    // The widgets are 100 wide and placed at -100 and 100, so they cover -150 to -50 and 50 to 150
    // and a click cannot hit both. The image makes them reachable for the pointer.
    std::shared_ptr<SceneObject> Widget(const std::string& name, Vector2 position) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(window->transform(), false);
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetSizeDelta({100, 40});
        rect->SetAnchoredPosition(position);
        object->AddComponent<Image>();
        return object;
    }

    // The result goes through Lua's own tostring, so numbers, booleans and nil compare as the text
    // a script would print. A script error comes back as text starting with "error: ", which puts
    // its message into the failed comparison.
    std::string Run(const std::string& code) {
        try {
            auto result = state.DoString(code, "=test");
            lua_State* L = state.L();
            Vorn::Script::Binding::StackGuard guard(L);
            lua_getglobal(L, "tostring");
            result.Push(L);
            lua_call(L, 1, 1);
            // The std::string is built before the guard is destroyed, so the pointer from
            // lua_tostring is read while its value is still on the stack.
            return lua_tostring(L, -1);
        } catch (const LuaException& error) {
            return "error: " + error.Message();
        }
    }

    std::shared_ptr<SceneObject> window;
    std::shared_ptr<Button> button;
    std::shared_ptr<Slider> slider;
    // Declared last and so destroyed first, before the object handles above are released.
    LuaState state;
};

}  // namespace

TEST_F(ScriptExportsTest, ElementEventsReachTheScriptHandlerWithTheirValues) {
    Run("facade:SetEventTagByName('btnBuy', {gold = 5}); tagTable = "
        "facade.elementsDict.btnBuy.tag");
    events->ClickOn(*button->sceneObject());
    // The ID is made of the prefix UI_EVENT_, the window's name, the element's name and the event
    // type. The other fields are the sender's name, the parameter and the tag.
    EXPECT_EQ(Run("return got[1]"), "UI_EVENT_Shop_btnBuy_PointerClick|btnBuy|userdata|table");
    // Tables compare by identity in Lua, so the 5 appears only if the handler got the very table
    // stored on the element, not a copy with equal contents.
    EXPECT_EQ(Run("return lastTag == tagTable and lastTag.gold"), "5");
    EXPECT_EQ(
        Run("return lastParam.position.x"),
        std::to_string(static_cast<int>(EventSystem::ScreenCenterOf(*button->sceneObject()).x)));
    EXPECT_EQ(Run("return lastParam.clickCount"), "1");

    // Added from a script, with the enums the scripts name kinds and events by.
    EXPECT_EQ(Run(R"(
        local UI = Vorn.Framework.UI
        facade:AddElement(slider, UI.UIElement.ElementType.SLIDER, 'volume', UI.UIEventType.Default)
        return facade:GetElementEventFunctionName(facade.elementsDict.volume))"),
              "On_volume_ValueChanged");
    // The slider is 100 wide, so 25 to the right of its centre is (50 + 25) / 100 = 0.75 of its
    // range. The ID uses the element's name volume, while the sender keeps its object name slider;
    // no tag was set, hence the nil.
    events->Click(EventSystem::ScreenCenterOf(*slider->sceneObject()) + Vector2{25, 0});
    EXPECT_EQ(Run("return got[2]"), "UI_EVENT_Shop_volume_Default|slider|0.75|nil");
}

TEST_F(ScriptExportsTest, ScriptsReadAndWriteTheWindowData) {
    // The rows run in order in one state, so a row sees what earlier ones wrote. Removing btnBuy
    // comes last because rows above still look it up. The blur colour's 0.5490 is 140 / 255 to
    // four places.
    struct Row {
        const char* code;
        const char* expected;
    } rows[] = {
        {"return facade.eventIdPrefix", "UI_EVENT_"},
        {"return facade.uiName", "Shop"},
        {"facade.moduleName = 'shop'; return facade.moduleName", "shop"},
        {"return #facade.uiElements", "1"},
        {"return facade:GetReferenceByName('btnBuy') == "
         "window.transform:Find('btnBuy'):GetComponent('Button')",
         "true"},
        {"return facade:GetReferenceByName(nil)", "nil"},
        {"return facade:GetReferenceByName('missing')", "nil"},
        {"return facade.windowLayer == Vorn.Framework.UI.UIWindowLayer.CommonLayer", "true"},
        {"facade.windowLayer = Vorn.Framework.UI.UIWindowLayer.TopLayer1; return "
         "facade.windowLayer",
         "21"},
        {"facade.lineAnchors = {3, 4}; return facade.lineAnchors[2]", "4"},
        {"facade.lineTags = {'a'}; return facade.lineTags[1]", "a"},
        {"return string.format('%.4f', facade.blurColor.r)", "0.5490"},
        {"facade.isModel = true; return facade.isModel", "true"},
        {"local e = Vorn.Framework.UI.UIElement('x', Vorn.Framework.UI.UIElement.ElementType.TEXT, "
         "0) "
         "return facade:GetElementEventId(e)",
         "UI_EVENT_Shop_x_None"},
        {"local d = facade.elementsDict; d.alias = d.btnBuy; facade.elementsDict = d; "
         "return facade:GetReferenceByName('alias') ~= nil",
         "true"},
        {"facade:RemoveElement('btnBuy'); return #facade.uiElements", "0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Run(row.code), row.expected) << row.code;
    // Asks the component itself, to show that the assignment in the script reached the C++ object.
    EXPECT_EQ(window->GetComponent<UIFacade>()->windowLayer(), UIWindowLayer::TopLayer1);
}

TEST_F(ScriptExportsTest, WidgetEventsTakeScriptListeners) {
    // Removing a listener takes the same function value that was added. Both onClick and btn are
    // local to this chunk, so the global remove keeps them in a closure for the later call.
    Run(R"(
        clicks = 0
        local function onClick() clicks = clicks + 1 end
        local btn = facade:GetReferenceByName('btnBuy')
        btn.onClick:AddListener(onClick)
        remove = function() btn.onClick:RemoveListener(onClick) end
        values = {}
        slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
    )");
    events->ClickOn(*button->sceneObject());
    Run("remove()");
    // Shows that the removed listener stays silent: clicks remains 1. The facade still reports
    // this click, so with the one made from the script at the end got holds three entries; the
    // slider is not an element here and adds none.
    events->ClickOn(*button->sceneObject());
    slider->SetValue(0.5f);
    EXPECT_EQ(Run("return clicks"), "1");
    EXPECT_EQ(Run("return values[1]"), "0.5");
    EXPECT_EQ(Run("return slider.onValueChanged.Count"), "1");
    // Scripts can drive the UI through the event system.
    EXPECT_EQ(Run("local es = Engine.UI.EventSystem.current; "
                  "es:ClickOn(window.transform:Find('btnBuy').gameObject); return #got"),
              "3");
}

TEST_F(ScriptExportsTest, AFailingScriptHandlerIsLoggedAndTheNextEventStillArrives) {
    // Installed here and not in SetUp, so the single exception expected below can come only from
    // this test's clicks.
    auto log = CaptureLogSink::Install();
    Run(R"(
        n = 0
        Vorn.Framework.Lua.LuaEventBridge.Instance:SetStringEventHandler(function(id)
            n = n + 1
            if n == 1 then error('broken handler') end
        end)
    )");
    // The first click makes the handler raise its error after counting, and the error must not
    // escape from ClickOn. The second click then brings n to 2, which proves that the handler is
    // still connected.
    events->ClickOn(*button->sceneObject());
    events->ClickOn(*button->sceneObject());
    EXPECT_EQ(Run("return n"), "2");
    auto exceptions = log->Lines(LogType::Exception);
    ASSERT_EQ(exceptions.size(), 1u);
    // Searches for a part of the text because Lua's error puts the chunk name and line in front of
    // the message, as in "test:5: broken handler".
    EXPECT_NE(exceptions[0].find("broken handler"), std::string::npos);
}
