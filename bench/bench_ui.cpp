// The UI's costs: a click's way from the widget to the script handler (against
// a raw lua_pcall of the same handler), the layout and raycast of a window of
// 1,000 elements per frame, drawing a 1280x720 screen, and how opening a window
// prefab and an idle frame grow with 100, 1,000 and 10,000 elements.
#include <lua.hpp>

#include <memory>
#include <string>

#include "RatioReporter.h"
#include "binding/Binding.h"
#include "binding/EngineScriptExports.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/content/SceneSerializer.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "script/ScriptExports.h"
#include "ui/ScriptExports.h"
#include "ui/UIEventSink.h"
#include "ui/UIFacade.h"

namespace {

using namespace Engine;
using namespace Engine::UI;

// Both the UI's scene and the raw Lua state run this same source, so the work inside the handler
// is equal and the difference is the way to it. The handler takes four arguments, which the raw
// call must push in the same order.
const char HANDLER[] = R"(
    count = 0
    function OnUIEvent(id, sender, param, tag) count = count + 1 end
)";

// The cast is not checked, so the object must have been created with a RectTransform as its
// transform.
std::shared_ptr<RectTransform> RectOf(const std::shared_ptr<SceneObject>& object) {
    return std::static_pointer_cast<RectTransform>(object->transform());
}

// The parent is set first, then the size and position are written, so these are the values the
// node ends up with under that parent.
std::shared_ptr<SceneObject> Node(const std::string& name, const std::shared_ptr<Transform>& parent,
                                  Vector2 size, Vector2 position = {}) {
    auto object = SceneObject::Create<RectTransform>(name);
    object->transform()->SetParent(parent, false);
    RectOf(object)->SetSizeDelta(size);
    RectOf(object)->SetAnchoredPosition(position);
    return object;
}

// A window with one button element whose click goes to the script handler.
struct ClickScene {
    Player player;
    Vorn::Script::Binding::LuaState state;
    std::shared_ptr<Button> button;

    ClickScene() {
        Screen::SetResolution(1280, 720);
        auto canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        // The exports are opened before any script runs, because the second script below reaches
        // the event bridge through the global `Vorn`.
        Vorn::Script::Binding::OpenEngineScriptExports(state);
        Vorn::Framework::Lua::OpenScriptExports(state);
        Vorn::Framework::UI::OpenUIScriptExports(state);
        Vorn::Framework::UI::InstallUIScriptExports();
        // Must run before the next script, which reads the global `OnUIEvent` at once; earlier it
        // would still be nil. The leading "=" makes Lua show the chunk name as it stands in
        // messages.
        state.DoString(HANDLER, "=bench");
        state.DoString(
            "Vorn.Framework.Lua.LuaEventBridge.Instance:SetStringEventHandler(OnUIEvent)",
            "=bench");
        auto window = Node("Main", canvas->transform(), {1280, 720});
        auto facade = window->AddComponent<Vorn::Framework::UI::UIFacade>();
        facade->SetUiName("Main");
        auto object = Node("btnOk", window->transform(), {200, 60});
        object->AddComponent<Image>();
        button = object->AddComponent<Button>();
        // The window name, element name and event type make up the id the handler gets; the raw
        // benchmark pushes the matching "UI_EVENT_Main_btnOk_Default".
        facade->AddElement(button, Vorn::Framework::UI::UIElement::ElementType::BUTTON, "btnOk",
                           Vorn::Framework::UI::UIEventType::Default);
    }
};

// Calls the button directly, so finding the widget under the pointer is not part of this time; the
// injected click below includes it.
void BM_ClickToScriptHandler(benchmark::State& state) {
    ClickScene scene;
    PointerEventData click;
    for (auto _ : state)
        scene.button->OnPointerClick(click);
}
BENCHMARK(BM_ClickToScriptHandler)->Repetitions(5);

// The UI's own part: the same click up to a native handler in place of the bridge.
void BM_ClickToNativeSink(benchmark::State& state) {
    ClickScene scene;
    int delivered = 0;
    // Set after the scene is built, since the ClickScene constructor installs the script bridge.
    // The lambda holds a reference to the local `delivered`, so it must not stay installed once
    // this function returns.
    Vorn::Framework::UI::UIEventSink::SetHandler(
        Vorn::Framework::UI::UIEventSink::Handler::FromCallable(
            [&](const std::string&, const std::shared_ptr<Object>&, const std::any&,
                const std::any&) { ++delivered; }));
    PointerEventData click;
    for (auto _ : state)
        scene.button->OnPointerClick(click);
    benchmark::DoNotOptimize(delivered);
    // Puts the script bridge back in place of the lambda before `delivered` goes out of scope.
    Vorn::Framework::UI::InstallUIScriptExports();
}
BENCHMARK(BM_ClickToNativeSink)->Repetitions(5);

void BM_InjectedClickToScriptHandler(benchmark::State& state) {
    ClickScene scene;
    auto events = EventSystem::current();
    // Worked out once, as the button does not move; each iteration then starts from a screen point
    // and has to find the button again.
    Vector2 at = EventSystem::ScreenCenterOf(*scene.button->sceneObject());
    for (auto _ : state)
        events->Click(at);
}
BENCHMARK(BM_InjectedClickToScriptHandler)->Repetitions(5);

// The same call by hand: the id, a sender userdata kept in the registry, no param, no tag.
void BM_RawPCallOfTheHandler(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, HANDLER);
    lua_newuserdata(L, sizeof(void*));
    // luaL_ref pops the userdata and keeps it in the registry, which saves it from the garbage
    // collector and lets each call fetch it by number.
    int sender = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_getglobal(L, "OnUIEvent");
        lua_pushstring(L, "UI_EVENT_Main_btnOk_Default");
        lua_rawgeti(L, LUA_REGISTRYINDEX, sender);
        lua_pushnil(L);
        lua_pushnil(L);
        // A failed call leaves its error message on the stack; popping it keeps the stack from
        // growing over the iterations.
        if (lua_pcall(L, 4, 0, 0) != 0)
            lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_RawPCallOfTheHandler)->Repetitions(5);

// A scrolling grid of 1,000 cells, each an image with a label, inside a masked view.
struct GridScene {
    Player player;
    std::shared_ptr<RectTransform> content;
    std::shared_ptr<EventSystem> events;

    GridScene() {
        Screen::SetResolution(1280, 720);
        auto canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
        events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        auto view = Node("view", canvas->transform(), {1200, 680});
        view->AddComponent<Image>();
        view->AddComponent<RectMask2D>();
        auto grid = Node("grid", view->transform(), {1200, 0});
        content = RectOf(grid);
        // Anchors and pivot share one corner, so the grid stays fixed there when its size changes.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        auto layout = grid->AddComponent<GridLayoutGroup>();
        layout->SetCellSize({110, 40});
        layout->SetSpacing({4, 4});
        layout->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
        // Ten columns take 10 * 110 + 9 * 4 = 1,136 of the 1,200 width. The 1,000 cells make 100
        // rows, 100 * 40 + 99 * 4 = 4,396 high, so most of them lie outside the 680-high view.
        layout->SetConstraintCount(10);
        for (int i = 0; i < 1000; ++i) {
            auto cell = Node("cell" + std::to_string(i), grid->transform(), {110, 40});
            cell->AddComponent<Image>()->SetColor({0.3f, 0.35f, 0.4f, 1});
            cell->AddComponent<Button>();
            auto label = Node("label", cell->transform(), {110, 40});
            auto text = label->AddComponent<Text>();
            text->SetText("Item " + std::to_string(i));
            // The label covers its whole cell, so as a raycast target it would be hit as well as
            // the cell's image.
            text->SetRaycastTarget(false);
        }
        // Places the cells now, because some of the benchmarks never step the player and would
        // otherwise start from a grid not yet laid out.
        LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    }
};

void BM_LayoutAndRaycast1000Elements(benchmark::State& state) {
    GridScene scene;
    int frame = 0;
    for (auto _ : state) {
        // Each frame the grid changes (as when its data changes) and is laid out and hit again.
        scene.content->SetSizeDelta({1200.0f + static_cast<float>(frame++ % 2), 0});
        // Marking only queues the grid; PerformUpdate does the work, so both are needed in this
        // order before the raycast. The width switches between 1,200 and 1,201, which leaves the
        // column count at ten and the amount of work even.
        LayoutRebuilder::MarkLayoutForRebuild(scene.content);
        LayoutRebuilder::PerformUpdate();
        benchmark::DoNotOptimize(scene.events->RaycastAll({640, 360}));
    }
    // With kIsRate the library divides the iteration count by the elapsed time, which gives frames
    // per second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayoutAndRaycast1000Elements)->Unit(benchmark::kMillisecond);

// Nothing in the grid is changed between the steps, unlike in the layout benchmark above.
void BM_PlayerFrame1000Elements(benchmark::State& state) {
    GridScene scene;
    for (auto _ : state)
        scene.player.Step(1.0f / 60);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayerFrame1000Elements)->Unit(benchmark::kMillisecond);

void BM_Rasterize1280x720(benchmark::State& state) {
    GridScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(CanvasRasterizer::RenderScreen());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rasterize1280x720)->Unit(benchmark::kMillisecond);

// The same picture drawn on the calling thread alone.
void BM_Rasterize1280x720OneThread(benchmark::State& state) {
    GridScene scene;
    // The thread count belongs to the class, not to this benchmark, so it is saved here and put
    // back after the loop; otherwise later drawing would stay on one thread.
    int threads = CanvasRasterizer::threads();
    CanvasRasterizer::SetThreads(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(CanvasRasterizer::RenderScreen());
    CanvasRasterizer::SetThreads(threads);
}
BENCHMARK(BM_Rasterize1280x720OneThread)->Unit(benchmark::kMillisecond);

// The floor: filling the same screen with one colour.
void BM_FillScreen1280x720(benchmark::State& state) {
    // Allocated once outside the loop, so only the writing of the pixels is timed.
    Bitmap picture(1280, 720);
    for (auto _ : state) {
        picture.Fill({0.2f, 0.3f, 0.4f, 1});
        benchmark::DoNotOptimize(picture.pixels().data());
    }
}
BENCHMARK(BM_FillScreen1280x720)->Unit(benchmark::kMillisecond);

// A window prefab of `elements` cells in a grid, each an image with a label
// on every tenth, as a list window's file would give them.
std::string WindowPrefab(int elements) {
    // The anchors from 0 to 1 with no size delta stretch the window over its parent. The
    // `children` array is left open here and closed by the last return.
    std::string json = R"({"name": "Window", "layer": 5, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Image", "fields": {"color": [0.1, 0.1, 0.1]}},
        {"type": "GridLayoutGroup", "fields": {"cellSize": [24, 12], "spacing": [2, 2],
            "constraint": "FixedColumnCount", "constraintCount": 50}}],
      "children": [)";
    for (int i = 0; i < elements; ++i) {
        // Only the first cell goes without a leading comma, which keeps the array valid JSON. The
        // cell's name is split over two raw strings: the first opens its quote and the second
        // closes it after the number.
        json += std::string(i ? "," : "") + R"({"name": "cell)" + std::to_string(i) +
                R"(", "layer": 5, "components": [{"type": "RectTransform"},
                {"type": "Image", "fields": {"color": [0.3, 0.35, 0.4]}})";
        // Cells 0, 10, 20 and so on get a text next to their image, so 100 cells have 10 labels
        // and 10,000 have 1,000.
        if (i % 10 == 0) {
            json += R"(, {"type": "Text", "fields": {"text": "Item )" + std::to_string(i) +
                    R"(", "fontSize": 10, "raycastTarget": false}})";
        }
        json += "]}";
    }
    return json + "]}";
}

struct WindowScene {
    Player player;
    std::shared_ptr<Canvas> canvas;
    std::string json;

    // The prefab text is made once here, and the bare canvas has its first frame, so neither is
    // counted when a window is opened.
    explicit WindowScene(int elements) : json(WindowPrefab(elements)) {
        Screen::SetResolution(1280, 720);
        canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        player.Step(1.0f / 60);
    }

    // Reads the file, builds the tree and runs the window's first frame.
    std::shared_ptr<SceneObject> Open() {
        // The text is parsed again at each call, so parsing is part of the opening time along with
        // the build and the frame.
        SceneSerializer::Context context;
        context.what = "Window.prefab.json";
        auto window = SceneSerializer::Build(SceneSerializer::ParsePrefab(json, context),
                                             canvas->transform());
        player.Step(1.0f / 60);
        return window;
    }
};

void BM_OpenWindowOf(benchmark::State& state) {
    WindowScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto window = scene.Open();
        // Closing is left out of the time, but it has to happen: otherwise the windows would pile
        // up on the canvas and each opening would be measured in a fuller scene.
        state.PauseTiming();
        Object::DestroyImmediate(window);
        scene.player.Step(1.0f / 60);
        state.ResumeTiming();
    }
    state.counters["elements"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_OpenWindowOf)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Closing the window again: the whole tree destroyed at once.
void BM_CloseWindowOf(benchmark::State& state) {
    WindowScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The reverse of BM_OpenWindowOf: opening, with its first frame, is left out, and only the
        // destruction is timed.
        state.PauseTiming();
        auto window = scene.Open();
        state.ResumeTiming();
        Object::DestroyImmediate(window);
    }
}
BENCHMARK(BM_CloseWindowOf)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A frame of the open window with nothing in it changing.
void BM_IdleFrameOf(benchmark::State& state) {
    WindowScene scene(static_cast<int>(state.range(0)));
    auto window = scene.Open();
    // The extra one is the image on the window itself. After SkipWithError the loop below does not
    // run, so a prefab that was built only in part gives an error and not a flattering time.
    if (window->GetComponentsInChildren<Image>().size() !=
        static_cast<std::size_t>(state.range(0)) + 1)
        state.SkipWithError("the prefab did not build every element");
    for (auto _ : state)
        scene.player.Step(1.0f / 60);
}
BENCHMARK(BM_IdleFrameOf)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The rows find results by their reported names, so a change to a function name, an argument or
// the repetitions has to be made here too. The 100 in the second list is the growth in elements,
// 10,000 / 100, and must follow the arguments if they change.
int main(int argc, char** argv) {
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_ClickToScriptHandler/repeats:5", "BM_RawPCallOfTheHandler/repeats:5", "at most 1.5x"},
         {"BM_ClickToNativeSink/repeats:5", "BM_RawPCallOfTheHandler/repeats:5",
          "the UI's own share of the above"},
         {"BM_InjectedClickToScriptHandler/repeats:5", "BM_RawPCallOfTheHandler/repeats:5",
          "none (raycasts included)"},
         {"BM_Rasterize1280x720", "BM_Rasterize1280x720OneThread",
          "at most 4 ms per frame (the first line's time)"}},
        {{"BM_OpenWindowOf/100", "BM_OpenWindowOf/10000", 100, "linear: at most 1.5x per element"},
         {"BM_CloseWindowOf/100", "BM_CloseWindowOf/10000", 100,
          "linear: at most 1.5x per element"},
         {"BM_IdleFrameOf/100", "BM_IdleFrameOf/10000", 100, "flat: at most 1.5x"}});
}
