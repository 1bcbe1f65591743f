/*
 * Runs short Lua chunks against the town components and checks that script and C++ see the same
 * objects. SetUp opens the engine bindings and then the world bindings, builds a small scene and
 * publishes parts of it as Lua globals. A test passes a chunk to Eval, compares the text that
 * comes back, and often reads the C++ object as well. The last test creates components by type
 * name instead, from prefab JSON and from Lua.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScriptHarness.h"
#include "binding/Binding.h"
#include "binding/EngineScriptExports.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/SceneSerializer.h"
#include "engine/input/GestureManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "world/CameraMove.h"
#include "world/GameSelection.h"
#include "world/Loading.h"
#include "world/MapTips.h"
#include "world/ParticlesFollow.h"
#include "world/ScriptExports.h"

using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::Testing::Eval;

namespace {

// A state with the engine's and the town view's classes, and a scene with one
// of each town component, handed to the script as globals.
class WorldScriptTest : public testing::Test {
protected:
    void SetUp() override {
        Vorn::Script::Binding::OpenEngineScriptExports(state);
        Vorn::OpenWorldScriptExports(state);
        rig = Engine::SceneObject::Create("rig");
        rig->transform()->SetPosition({0, 300, 0});
        move = rig->AddComponent<Town::CameraMove>();
        house = Engine::SceneObject::Create("house");
        house->AddComponent<Engine::MeshRenderer>();
        selection = Engine::SceneObject::Create("selection")->AddComponent<GameSelection>();
        tips = Engine::SceneObject::Create("tip")->AddComponent<MapTips>();
        loading = Engine::SceneObject::Create("Loading")->AddComponent<Loading>();
        Set("move", move);
        Set("house", house->transform());
        Set("tips", tips);
        Set("loading", loading);
    }
    // Selections is static and the gesture manager is a singleton, so both outlive the fixture and
    // would carry entries into the next test.
    void TearDown() override {
        GameSelection::Selections.clear();
        Engine::Input::GestureManager::Instance().Clear();
    }
    // Pushes the value through the binding's own Stack type, so the script gets it in the form
    // bound code uses; lua_setglobal pops it and leaves the stack balanced.
    template <class T>
    void Set(const char* name, const std::shared_ptr<T>& value) {
        Vorn::Script::Binding::Stack<std::shared_ptr<T>>::Push(state.L(), value);
        lua_setglobal(state.L(), name);
    }

    // Members are destroyed from the bottom up: the object pointers go first, then the script
    // state, then the player, which also exists before SetUp creates the first object.
    Engine::Player player;
    LuaState state;
    std::shared_ptr<Engine::SceneObject> rig, house;
    std::shared_ptr<Town::CameraMove> move;
    std::shared_ptr<GameSelection> selection;
    std::shared_ptr<MapTips> tips;
    std::shared_ptr<Loading> loading;
};

}  // namespace

TEST_F(WorldScriptTest, ScriptsSteerTheCamera) {
    EXPECT_EQ(
        Eval(state,
             "move.ZoomSpeed = 2; move.Dampening = 0.5; return move.ZoomSpeed + move.Dampening"),
        "2.5");
    EXPECT_EQ(move->ZoomSpeed, 2.0f);
    EXPECT_EQ(Eval(state, "move.moveAllow = false; return move.moveAllow"), "false");
    EXPECT_FALSE(move->moveAllow);
    EXPECT_EQ(
        Eval(state, "move.moveVelocity = Engine.Vector3(1, 0, 2); return move.moveVelocity.z"),
        "2");
    EXPECT_EQ(move->moveVelocity, (Engine::Vector3{1, 0, 2}));
    EXPECT_EQ(Eval(state, "return move.Target == move.transform"), "true");
    EXPECT_EQ(
        Eval(state, "return move.PanGesture.State == Engine.Input.GestureRecognizerState.Possible"),
        "true");
    EXPECT_EQ(Eval(state, "return move.ScaleGesture.ScaleMultiplier"), "1");
    EXPECT_EQ(Eval(state, "return move.RotateGesture.RotationDegreesDelta"), "0");
    // Eval returns the error message as text when a chunk fails, so a refused assignment shows as
    // a result containing "read-only".
    EXPECT_NE(Eval(state, "move.PanGesture = nil").find("read-only"), std::string::npos)
        << "the recognisers are read only";
}

TEST_F(WorldScriptTest, ScriptsPlaceSelectionsAndEndTheLoading) {
    EXPECT_EQ(Eval(state, "return GameSelection.Instance ~= nil"), "true");
    // Key 4 is added and removed again, and removing the unknown key 99 has to be harmless, which
    // leaves key 3 alone in the map.
    EXPECT_EQ(Eval(state, R"(
        local s = GameSelection.Instance
        s:AddSelection(3, house, 2, 0.5, 1, 0, 0, 1)
        s:AddSelection(4, house, 2, 0.5, 0, 1, 0, 1)
        s:RemoveSelection(4)
        s:RemoveSelection(99)
        return s == GameSelection.Instance)"),
              "true");
    EXPECT_EQ(GameSelection::Selections.size(), 1u);
    EXPECT_EQ(GameSelection::Selections.count(3), 1u);
    EXPECT_EQ(Eval(state, "GameSelection.Instance:ClearAllSelections()"), "nil");
    EXPECT_TRUE(GameSelection::Selections.empty());

    EXPECT_EQ(Eval(state, "tips.target = house; return tips.target == house"), "true");
    EXPECT_EQ(tips->target, house->transform());
    EXPECT_EQ(Eval(state, "return tips:WorldToScreenPoint(Engine.Vector3(0, 0, 0)).x"), "0")
        << "no main camera";

    EXPECT_EQ(Eval(state, "loading:EndLoading(nil)"), "nil");
    // 130 frames of 1/60 s are about 2.17 s, just past the two-second wait after EndLoading, so
    // the dissolve has begun even though the script passed nil for the camera.
    for (int i = 0; i < 130; ++i)
        player.Step(1.0f / 60);
    EXPECT_TRUE(loading->ending);
}

// Every town component is a registered type with its fields: a prefab can
// hold each one, and a script can add each one by its name.
TEST_F(WorldScriptTest, TownComponentsAreRegisteredForPrefabsAndScripts) {
    // The value is raw JSON spliced into the prefab text, so it may be null, a number or an array.
    // The Loading row becomes {"name": "thing", "components": [{"type": "Loading", "fields":
    // {"exitTime": 5}}]}.
    struct Row {
        const char* type;
        const char* field;
        const char* value;
    } rows[] = {
        {"GameSelection", "markerTemplate", "null"},
        {"Loading", "exitTime", "5"},
        {"CarPath", "SingleSpeed", "12"},
        {"CameraFollow", "XOffset", "3"},
        {"ParticlesFollow", "speed", "0.5"},
        {"DisplaySingleFrame", "AllSprites", "[]"},
        {"BuildBuildingFX", "exit_speed", "2"},
        {"NodeScript", "StopTime", "1.5"},
        {"PixelFilter", "size", "64"},
        {"CameraMove", "ZoomSpeed", "2"},
        {"MapTips", "target", "null"},
    };
    // Installed before the loop so that errors which are logged and not thrown also fail the test
    // at the end.
    auto log = Engine::CaptureLogSink::Install();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const auto* info = Engine::ComponentRegistry::Instance().Find(row.type);
        ASSERT_NE(info, nullptr);
        EXPECT_NE(info->FindField(row.field), nullptr);
        std::string json = std::string(R"({"name": "thing", "components": [{"type": ")") +
                           row.type + R"(", "fields": {")" + row.field + R"(": )" + row.value +
                           "}}]}";
        Engine::SceneSerializer::Context context;
        context.what = row.type;
        auto node = Engine::SceneSerializer::ParsePrefab(json, context);
        auto built = Engine::SceneSerializer::Build(node, nullptr);
        bool found = false;
        for (const auto& component : built->components())
            found = found || component->TypeName() == row.type;
        EXPECT_TRUE(found);
        Engine::Object::DestroyImmediate(built);
        EXPECT_EQ(Eval(state, std::string("local go = Engine.GameObject('added'); "
                                          "local c = go:AddComponent('") +
                                  row.type + "'); return c ~= nil and go:GetComponent('" +
                                  row.type + "') == c"),
                  "true");
    }
    EXPECT_TRUE(log->Lines(Engine::LogType::Error).empty());
    // Instance is cleared first because the fixture and the loop have already made GameSelection
    // components; a value found afterwards has to come from the new picker.
    EXPECT_EQ(Eval(state, R"(
        GameSelection.Instance = nil
        Engine.GameObject('picker'):AddComponent('GameSelection')
        return GameSelection.Instance ~= nil)"),
              "true");
    // pcall turns the raised error into a return value and select(2, ...) picks the message, so
    // the chunk ends normally and hands the text to the check.
    EXPECT_NE(Eval(state,
                   "return select(2, pcall(function() "
                   "return Engine.GameObject('x'):AddComponent('NoSuchThing') end))")
                  .find("unknown component type 'NoSuchThing'"),
              std::string::npos);
}
