/*
 * Runs small Lua scripts against the engine classes exported to them and compares the returned
 * text with what is expected, then often checks the native object as well. The fixture opens the
 * exports on a fresh state and names a live behaviour as host of script tasks; stepping the player
 * is what moves tasks, beats and time forward. Scripts therefore leave their results in globals,
 * which a later Eval reads once the frames have run. A last test, outside the fixture, covers how
 * script files are found and loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScriptHarness.h"
#include "binding/EngineScriptExports.h"
#include "binding/LuaLooper.h"
#include "binding/LuaProfiler.h"
#include "binding/ScriptFileService.h"
#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Vorn::Script::Binding {
namespace {

using Testing::Eval;

// The smallest concrete behaviour: it gives the fixture something to host script tasks and gives
// the table a component to look up by name.
struct Host : Engine::Behaviour {
    std::string TypeName() const override { return "Host"; }
};

class EngineBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenEngineScriptExports(state);
        // The name matters: table rows find this object with GameObject.Find('host').
        host = Engine::SceneObject::Create("host")->AddComponent<Host>();
        state.SetCoroutineHost(host);
    }

    // Members are destroyed in reverse order, so the host reference goes first, then the Lua
    // state, and the player outlives both.
    Engine::Player player;
    LuaState state;
    std::shared_ptr<Host> host;
};

using Case = Testing::EvalCase;

// Rows that expect an error assign the call to a local instead of returning it, because a returned
// call is a tail call in Lua, which drops the calling frame and with it the "test:1:" position. In
// the vector row, reading localPosition yields a copy, so p.x = 9 leaves the transform at 1. The
// arithmetic row works out as (1, 2, 3) * 2 + (1, 1, 1) = (3, 5, 7). In the GetChild row the
// object before the colon is not counted, so 'a' is argument #1.
const Case CASES[] = {
    {"make a scene object", "local go = Engine.GameObject('a'); return go.name", "a"},
    {"transform is a Transform", "return Binding.TypeName(Engine.GameObject('a').transform)",
     "Engine.Transform"},
    {"component pushed as its class",
     "return Binding.TypeName(Engine.GameObject.Find('host').transform.gameObject)",
     "Engine.GameObject"},
    {"set a parent", R"(local p = Engine.GameObject('p'); local c = Engine.GameObject('c')
        c.transform.parent = p.transform; return p.transform.childCount .. c.transform.parent.gameObject.name)",
     "1p"},
    {"vector property copies", R"(local t = Engine.GameObject('v').transform
        t.localPosition = Engine.Vector3(1, 2, 3); local p = t.localPosition; p.x = 9
        return t.localPosition.x)",
     "1"},
    {"vector arithmetic", "return tostring(Engine.Vector3(1, 2, 3) * 2 + Engine.Vector3.one)",
     "(3.00, 5.00, 7.00)"},
    {"scalar first", "return (2 * Engine.Vector3(1, 0, 0)).x", "2"},
    {"vector equality", "return Engine.Vector3(1, 2, 3) == Engine.Vector3(1, 2, 3)", "true"},
    {"static property", "Engine.Time.timeScale = 0.5; return Engine.Time.timeScale", "0.5"},
    {"enum", "return Engine.RuntimePlatform.Android", "5"},
    {"object equality", "local go = Engine.GameObject('e'); return go.transform == go.transform",
     "true"},
    {"tostring of object", "return tostring(Engine.GameObject('named'))", "named (GameObject)"},
    {"behaviour property through base",
     "return Engine.GameObject.Find('host'):GetComponent('Host').enabled", "true"},
    {"bad argument names class",
     "local t = Engine.GameObject('x').transform; local r = t:GetChild('a')",
     "error: test:1: bad argument #1 to 'GetChild' (number expected, got string)"},
    {"native exception text", "local t = Engine.GameObject('x').transform; local r = t:GetChild(3)",
     "error: test:1: Transform child out of bounds"},
};

TEST_F(EngineBindingTest, ScriptsDriveEngineObjects) {
    Testing::ExpectEvals(state, CASES);
}

TEST_F(EngineBindingTest, DestroyedEngineObjectReadsAsNullInScripts) {
    auto object = Engine::SceneObject::Create("doomed");
    // The local shared_ptr keeps the C++ object in memory through the whole test, so what the
    // script sees below comes from the engine's destroyed state and not from freed memory.
    state.SetGlobal("doomed", object);
    EXPECT_EQ(Eval(state, "return Engine.Object.IsNull(doomed)"), "false");
    Engine::Object::DestroyImmediate(object);
    EXPECT_EQ(Eval(state, "return Engine.Object.IsNull(doomed)"), "true");
    EXPECT_EQ(Eval(state, "return Binding.IsNull(doomed)"), "true");
    EXPECT_EQ(Eval(state, "local n = doomed.name"),
              "error: test:1: calling 'name' on bad self (the Engine.GameObject has been destroyed "
              "but is still being "
              "accessed)");
    EXPECT_EQ(Eval(state, "return tostring(doomed)"), "Engine.GameObject: destroyed");
    // A destroyed object pushed anew arrives as plain nil, while the userdata handed out before
    // stays a userdata that merely reports itself as null.
    state.SetGlobal("again", object);
    EXPECT_EQ(Eval(state, "return again"), "nil");
}

TEST_F(EngineBindingTest, UiWidgetsAndRenderersAreScriptable) {
    // Created with a RectTransform, so label.transform must reach the script as
    // Engine.UI.RectTransform and not as the base Transform.
    auto label = Engine::SceneObject::Create<Engine::UI::RectTransform>("label");
    auto text = label->AddComponent<Engine::UI::Text>();
    auto renderer = Engine::SceneObject::Create("mesh")->AddComponent<Engine::MeshRenderer>();
    renderer->SetSharedMaterial(
        std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Unlit")));
    state.SetGlobal("label", label);
    state.SetGlobal("renderer", renderer);
    EXPECT_EQ(Eval(state, R"(
        local t = label:GetComponent('Text')
        t.text = 'hello'
        t.color = Engine.Color(1, 0, 0, 1)
        local rt = label.transform
        rt.sizeDelta = Engine.Vector2(200, 50)
        return Binding.TypeName(rt) .. ' ' .. Binding.TypeName(t) .. ' ' .. rt.rect.width)"),
              "Engine.UI.RectTransform Engine.UI.Text 200");
    EXPECT_EQ(text->text(), "hello");
    EXPECT_EQ(text->color(), Engine::Color::red());
    // The script changes renderQueue through sharedMaterial, and the native check afterwards sees
    // 3000, which shows that the script was handed the renderer's own material and not a copy.
    EXPECT_EQ(Eval(state,
                   "local m = renderer.sharedMaterial; m.renderQueue = 3000; return m.shader.name "
                   ".. ' ' .. #renderer.materials"),
              "Unlit 1");
    EXPECT_EQ(renderer->sharedMaterial()->renderQueue(), 3000);
}

// A script class takes the fields of its component description as properties:
// each row reads or writes through the registered getter and setter, and a
// value of the wrong kind is an argument error, as for a written property.
TEST_F(EngineBindingTest, RegisteredFieldsAreScriptProperties) {
    auto image = Engine::SceneObject::Create<Engine::UI::RectTransform>("image")
                     ->AddComponent<Engine::UI::Image>();
    state.SetGlobal("image", image);
    // A property write treats the assigned value as argument #1, which is why the error rows name
    // that number. Enumerations travel as plain numbers; 3 is Image::Type::Filled, as the native
    // check at the end confirms.
    const Case cases[] = {
        {"inherited field of the base class", "return image.enabled", "true"},
        {"own field", "image.fillAmount = 0.25; return image.fillAmount", "0.25"},
        {"enumeration field as its number", "image.type = 3; return image.type", "3"},
        {"value field copies", "image.color = Engine.Color(0, 1, 0, 1); return image.color.g", "1"},
        {"object field nil", "image.sprite = nil; return image.sprite", "nil"},
        {"wrong kind is an argument error", "image.fillAmount = 'full'",
         "error: test:1: bad argument #1 to 'fillAmount' (number expected, got string)"},
        {"wrong object kind", "image.sprite = image",
         "error: test:1: bad argument #1 to 'sprite' (Sprite expected, got Engine.UI.Image)"},
        {"transform field",
         "image.transform.localScale = Engine.Vector3(2, 2, 2); "
         "return image.transform.localScale.y",
         "2"},
    };
    Testing::ExpectEvals(state, cases);
    // The rows share one image and run in order, so this sees what they left behind: 0.25 from the
    // own-field row, untouched by the later attempt to assign 'full'.
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
    EXPECT_EQ(image->type(), Engine::UI::Image::Type::Filled);
}

TEST_F(EngineBindingTest, ScriptTasksRideOnTheFrameLoop) {
    // The trace and the handle are globals because later Eval calls are separate chunks and could
    // not see locals of this one.
    Eval(state, R"(
        trace = {}
        handle = Binding.StartCoroutine(function(a)
            trace[#trace + 1] = 'start ' .. a
            coroutine.yield()
            trace[#trace + 1] = 'frame ' .. Engine.Time.frameCount
            Binding.WaitForSeconds(0.25)
            trace[#trace + 1] = 'waited ' .. Engine.Time.frameCount
        end, 'x')
        return 1)");
    state.Start();
    // By now the task has run up to its first yield, without any frame having been stepped.
    EXPECT_EQ(Eval(state, "return table.concat(trace, ',')"), "start x");
    for (int i = 0; i < 5; ++i)
        player.Step(0.1f);
    // The yield ends in frame 1, where the 0.25 s wait begins. Frames 2 and 3 bring it to 0.2 s
    // and frame 4 to 0.3 s, so the task resumes in frame 4; the fifth step is spare.
    EXPECT_EQ(Eval(state, "return table.concat(trace, ',') .. ' ' .. tostring(handle:IsDone())"),
              "start x,frame 1,waited 4 true");
}

TEST_F(EngineBindingTest, FailingScriptTaskIsLoggedWithTraceback) {
    auto sink = Engine::CaptureLogSink::Install();
    // The yield comes before the error so that the task fails while the player steps it, where no
    // script caller is left to receive the error.
    Eval(state, "Binding.StartCoroutine(function() coroutine.yield(); error('task broke') end)");
    player.Step(0.1f);
    auto errors = sink->Lines(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Searching from position 0 and expecting 0 is a prefix test; the traceback lines that follow
    // are left open.
    EXPECT_EQ(errors[0].rfind("script task failed: test:1: task broke\nstack traceback:", 0), 0u)
        << errors[0];
}

TEST_F(EngineBindingTest, TasksEndWithTheirHost) {
    state.Start();
    Eval(state,
         "count = 0; Binding.StartCoroutine(function() while true do count = count + 1; "
         "coroutine.yield() end end)");
    player.Step(0.1f);
    Engine::Object::DestroyImmediate(host->sceneObject());
    player.Step(0.1f);
    player.Step(0.1f);
    // The count is 1 when the task starts and 2 after the first step. The two steps after the host
    // is destroyed add nothing.
    EXPECT_EQ(Eval(state, "return count"), "2");
    // With the host gone, starting a new task is a script error, not a task that silently never
    // runs.
    EXPECT_EQ(
        Eval(state, "local ok, err = pcall(Binding.StartCoroutine, function() end); return err"),
        "test:1: no behaviour hosts script tasks");
}

TEST_F(EngineBindingTest, LooperFiresBeatsAndSurvivesFailingHandlers) {
    auto sink = Engine::CaptureLogSink::Install();
    state.Start();
    auto looper = host->sceneObject()->AddComponent<LuaLooper>();
    looper->Bind(state);
    // Remove is given the same function and owner pair that was added. The closure removeLate is
    // global because owner is a local of this chunk and out of reach of the later one.
    Eval(state, R"(
        updates, lates, fixed = 0, 0, 0
        UpdateBeat:Add(function(dt) updates = updates + 1 end)
        UpdateBeat:Add(function() error('beat broke') end)
        local owner = {n = 0}
        function owner.Late(self) lates = lates + 1 end
        LateUpdateBeat:Add(owner.Late, owner)
        FixedUpdateBeat:Add(function(step) fixed = fixed + step end)
        removeLate = function() LateUpdateBeat:Remove(owner.Late, owner) end
        return 1)");
    player.Step(0.05f);
    player.Step(0.05f);
    Eval(state, "removeLate()");
    player.Step(0.05f);
    // The handler that throws does not stop the beat, so updates reaches 3. The late handler was
    // removed before the third step and stays at 2.
    EXPECT_EQ(Eval(state, "return updates .. ' ' .. lates"), "3 2");
    // The frames add up to 0.15 s but the fixed beats to 0.14: fixed time moves in whole steps,
    // and the rest has not yet filled one.
    EXPECT_EQ(Eval(state, "return string.format('%.2f', fixed)"), "0.14");
    auto errors = sink->Lines(Engine::LogType::Error);
    // One error per step shows that a failing handler stays subscribed.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("UpdateBeat: test:4: beat broke", 0), 0u) << errors[0];
}

TEST_F(EngineBindingTest, ProfilerCountsTimePerFunction) {
    // The function busy runs three times while the profiler is on and three times after it stops;
    // only the first three may be counted.
    Eval(state, R"(
        profiler = require('Binding.Profiler')
        function busy() local s = 0; for i = 1, 1000 do s = s + i end; return s end
        profiler:start()
        for i = 1, 3 do busy() end
        profiler:stop()
        for i = 1, 3 do busy() end
        return 1)");
    auto records = LuaProfiler::Of(state.L()).Records();
    // Record names carry the chunk and line after the function name, so the match is by prefix.
    auto found = std::find_if(records.begin(), records.end(),
                              [](const auto& r) { return r.name.rfind("busy (test:", 0) == 0; });
    ASSERT_NE(found, records.end());
    EXPECT_EQ(found->calls, 3);
    EXPECT_GT(found->seconds, 0);
    EXPECT_NE(Eval(state, "return profiler:report()").find("busy (test:3)"), std::string::npos);
    Eval(state, "profiler:clear()");
    EXPECT_TRUE(LuaProfiler::Of(state.L()).Records().empty());
}

TEST(ScriptFileServiceTest, FindsAlongPatternsInOrder) {
    // The process id keeps test runs that overlap on one machine out of each other's folders.
    auto root =
        std::filesystem::temp_directory_path() / ("vorn-binding-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "a" / "m");
    std::filesystem::create_directories(root / "b" / "m");
    std::ofstream(root / "a" / "m" / "x.lua") << "return 'a'";
    std::ofstream(root / "b" / "m" / "x.lua") << "return 'b'";
    std::ofstream(root / "b" / "y.lua") << "return 'y'";
    ScriptFileService service;
    service.AddSearchPath((root / "a" / "?.lua").string());
    service.AddSearchPath((root / "b" / "?.lua").string());
    // A repeat of the first pattern: it is neither stored twice nor moved, so two paths remain and
    // "a" is still searched before "b".
    service.AddSearchPath((root / "a" / "?.lua").string());
    EXPECT_EQ(service.SearchPaths().size(), 2u);
    EXPECT_EQ(service.FindFile("m/x"), (root / "a" / "m" / "x.lua").string());
    // The ".lua" ending is taken off before the name replaces the question mark; otherwise the
    // search would be for "y.lua.lua".
    EXPECT_EQ(service.FindFile("y.lua"), (root / "b" / "y.lua").string());
    EXPECT_EQ(service.FindFile("nothing"), std::nullopt);
    // An empty name gives an empty string, not nullopt, so callers must tell the two apart.
    EXPECT_EQ(service.FindFile(""), std::string());
    // An absolute name skips the search patterns and gets its ending added; the test creates no
    // such file, so the result does not mean that the file exists.
    EXPECT_EQ(service.FindFile("/abs/file"), std::string("/abs/file.lua"));
    EXPECT_EQ(service.NotFoundText("q"), "\n\tno file '" + (root / "a" / "q.lua").string() +
                                             "'\n\tno file '" + (root / "b" / "q.lua").string() +
                                             "'");

    LuaState state;
    // The state gets a copy of the service with the same search paths, and the original stays at
    // hand to build the expected error text below.
    auto shared = std::make_shared<ScriptFileService>(service);
    state.SetFileService(shared);
    EXPECT_EQ(Eval(state, "return 1"), "1");
    LuaRef result = state.DoFile("y");
    result.Push(state.L());
    EXPECT_STREQ(lua_tostring(state.L(), -1), "y");
    lua_pop(state.L(), 1);
    try {
        state.DoFile("missing");
        FAIL();
    } catch (const LuaException& error) {
        // The message lists every place searched, in search order, after the system's text for a
        // missing file.
        EXPECT_EQ(error.Message(), "cannot open missing: No such file or directory" +
                                       service.NotFoundText("missing"));
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace Vorn::Script::Binding
