/*
 * Checks when a Player calls the code hooked into it: behaviours, GUI commands, the installed
 * renderer and player systems. Small recording classes append a word to one shared trace from each
 * callback, and the tests step a player by chosen times and compare the trace with the exact
 * expected order. Other tests watch the results directly, such as active flags, destroyed objects,
 * scene changes and clock values. The trace is global and has to be cleared before each stretch
 * that is compared.
 */
#include "engine/Player.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/GUI.h"
#include "engine/IPlayerSystem.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/render/IRenderer.h"

using namespace Engine;

namespace {

// The fixture clears this before each of its tests. The system test at the end uses no fixture and
// clears it itself.
std::vector<std::string> trace;

class Recorder : public Behaviour {
public:
    std::string tag = "r";
    void Awake() override { trace.push_back(tag + ".Awake"); }
    void OnEnable() override { trace.push_back(tag + ".OnEnable"); }
    void Start() override { trace.push_back(tag + ".Start"); }
    void FixedUpdate() override { trace.push_back(tag + ".FixedUpdate"); }
    void Update() override { trace.push_back(tag + ".Update"); }
    void LateUpdate() override { trace.push_back(tag + ".LateUpdate"); }
    void OnApplicationPause(bool p) override { trace.push_back(tag + ".Pause " + (p ? "1" : "0")); }
    void OnApplicationFocus(bool f) override { trace.push_back(tag + ".Focus " + (f ? "1" : "0")); }
    void OnApplicationQuit() override { trace.push_back(tag + ".Quit"); }
    void OnDisable() override { trace.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { trace.push_back(tag + ".OnDestroy"); }
};

// Behaviours that have only some moments: the player walks each moment's
// behaviours alone, so these must still get theirs, in creation order.
class OnlyUpdate : public Behaviour {
public:
    // Tests set this once AddComponent has returned. That is early enough, because Start and
    // Update first run in the next Step.
    std::string tag;
    void Start() override { trace.push_back(tag + ".Start"); }
    void Update() override { trace.push_back(tag + ".Update"); }
};
// Overrides nothing itself, so its Update can be found only by looking at what it inherits.
class UpdateFromItsBase : public OnlyUpdate {};
class OnlyLateUpdate : public Behaviour {
public:
    void LateUpdate() override { trace.push_back("late.LateUpdate"); }
};
// Start is not one of the moments that MomentsOf reports: this class has a mask of 0 and still
// gets its Start.
class NoMoments : public Behaviour {
public:
    void Start() override { trace.push_back("none.Start"); }
};

class PlayerTest : public testing::Test {
protected:
    void SetUp() override { trace.clear(); }
    Player player;
};

}  // namespace

TEST_F(PlayerTest, MomentsRunInOrderThroughALifetime) {
    auto object = SceneObject::Create("a");
    auto recorder = object->AddComponent<Recorder>();
    // On an active object, Awake and OnEnable run inside AddComponent; Start waits for the first
    // Step.
    EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    trace.clear();
    // 0.02 s is exactly one fixed step, so a single FixedUpdate runs, and it comes even before
    // Start.
    player.Step(0.02f);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"r.FixedUpdate", "r.Start", "r.Update", "r.LateUpdate"}));
    trace.clear();
    player.Pause(true);
    player.Focus(false);
    player.Quit();
    // The second call must add nothing: the trace below holds one Quit.
    player.Quit();
    EXPECT_EQ(trace, (std::vector<std::string>{"r.Pause 1", "r.Focus 0", "r.Quit"}));
    trace.clear();
    Object::Destroy(object);
    EXPECT_FALSE(Object::IsNull(recorder));  // marked, gone at the end of the frame
    // A step of zero seconds brings no FixedUpdate but is still a full frame. The marked object
    // gets its Update and LateUpdate before OnDisable and OnDestroy at the end.
    player.Step(0.0f);
    EXPECT_TRUE(Object::IsNull(recorder));
    EXPECT_TRUE(Object::IsNull(object));
    EXPECT_EQ(trace,
              (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(PlayerTest, InactiveObjectsWakeWhenActivated) {
    auto parent = SceneObject::Create("parent");
    parent->SetActive(false);
    auto child = SceneObject::Create("child");
    child->transform()->SetParent(parent->transform());
    // The child's own flag is on, but its parent is inactive, so even Awake is held back and the
    // Step below calls nothing.
    child->AddComponent<Recorder>();
    player.Step(0.01f);
    EXPECT_TRUE(trace.empty());
    parent->SetActive(true);
    // Waking happens inside SetActive, without a Step in between.
    EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    trace.clear();
    parent->SetActive(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnDisable"}));
}

TEST_F(PlayerTest, ActiveInHierarchyFollowsOwnFlagsParentsAndMoves) {
    // root > middle > leaf, and a second root to move things under.
    auto root = SceneObject::Create("root");
    auto middle = SceneObject::Create("middle");
    middle->transform()->SetParent(root->transform());
    auto leaf = SceneObject::Create("leaf");
    leaf->transform()->SetParent(middle->transform());
    auto other = SceneObject::Create("other");
    // Gives one digit per object in a fixed order, so "1101" means that only the leaf is inactive.
    auto state = [&] {
        std::string out;
        for (const auto& object : {root, middle, leaf, other})
            out += object->activeInHierarchy() ? '1' : '0';
        return out;
    };
    // The rows build on each other: each starts from the state the previous one left, so they
    // can't be reordered or run alone. For example, "other on" expects 1111 only because middle
    // and leaf were moved under it one row earlier.
    struct Row {
        const char* step;
        std::function<void()> act;
        const char* expected;  // root, middle, leaf, other
    } rows[] = {
        {"all active", [] {}, "1111"},
        {"root off", [&] { root->SetActive(false); }, "0001"},
        {"leaf off under an inactive root", [&] { leaf->SetActive(false); }, "0001"},
        {"root on: the leaf stays off by itself", [&] { root->SetActive(true); }, "1101"},
        {"leaf on", [&] { leaf->SetActive(true); }, "1111"},
        {"other off", [&] { other->SetActive(false); }, "1110"},
        {"middle moved under the inactive other",
         [&] { middle->transform()->SetParent(other->transform()); }, "1000"},
        {"other on", [&] { other->SetActive(true); }, "1111"},
        {"middle moved back to the root",
         [&] { middle->transform()->SetParent(root->transform()); }, "1111"},
        {"root off again", [&] { root->SetActive(false); }, "0001"},
        {"leaf to the top", [&] { leaf->transform()->SetParent(nullptr); }, "0011"},
        {"leaf destroyed", [&] { Object::DestroyImmediate(leaf); }, "0001"},
    };
    for (const auto& row : rows) {
        row.act();
        // The test's own pointer keeps the leaf readable after the last row destroys it, and it
        // then reports inactive.
        EXPECT_EQ(state(), row.expected) << row.step;
    }
}

TEST_F(PlayerTest, FixedStepsFollowGameTime) {
    auto recorder = SceneObject::Create("a")->AddComponent<Recorder>();
    int fixed = 0;
    for (int i = 0; i < 10; ++i) {
        // Cleared each round, so that every FixedUpdate is counted once.
        trace.clear();
        player.Step(0.05f);
        for (auto& t : trace)
            fixed += t == "r.FixedUpdate";
    }
    // One frame of 0.05 s covers two and a half fixed steps. The total of 25 comes out only if the
    // remainder is carried over to the next frame.
    EXPECT_EQ(fixed, 25);  // 0.5 s of 0.02 s steps
    EXPECT_EQ(Time::frameCount(), 10);
    EXPECT_NEAR(Time::time(), 0.5f, 1e-5);
    // Half speed turns a 0.1 s step into 0.05 s of game time, while the unscaled value keeps the
    // full 0.1 s.
    Time::SetTimeScale(0.5f);
    player.Step(0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
}

TEST_F(PlayerTest, DontDestroyOnLoadSurvivesSceneChanges) {
    auto kept = SceneObject::Create("kept");
    auto keptChild = SceneObject::Create("keptChild");
    keptChild->transform()->SetParent(kept->transform());
    // Only the parent is marked; the child has to survive because it hangs below it.
    Object::DontDestroyOnLoad(kept);
    auto dropped = SceneObject::Create("dropped");
    player.LoadScene("Next");
    EXPECT_FALSE(Object::IsNull(kept));
    EXPECT_FALSE(Object::IsNull(keptChild));
    EXPECT_TRUE(Object::IsNull(dropped));
    EXPECT_EQ(player.activeScene()->name(), "Next");
    EXPECT_EQ(SceneObject::Find("kept/keptChild"), keptChild);
    EXPECT_EQ(SceneObject::Find("dropped"), nullptr);
}

TEST_F(PlayerTest, ExceptionInAMomentIsLoggedAndOthersStillRun) {
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    auto log = CaptureLogSink::Install();
    // The thrower is created before the recorder, so its exception comes first and must not stop
    // the update that follows.
    SceneObject::Create("t")->AddComponent<Thrower>();
    SceneObject::Create("r")->AddComponent<Recorder>();
    player.Step(0.01f);
    // The logged line is the exception's type, a colon and its message.
    EXPECT_EQ(log->Lines(LogType::Exception),
              (std::vector<std::string>{"std::runtime_error: boom"}));
    EXPECT_NE(std::find(trace.begin(), trace.end(), "r.Update"), trace.end());
}

TEST_F(PlayerTest, DelayedDestroyWaitsForGameTime) {
    auto object = SceneObject::Create("a");
    Object::Destroy(object, 0.1f);
    player.Step(0.05f);
    EXPECT_FALSE(Object::IsNull(object));
    // The two steps add up to exactly the delay of 0.1 s, and the object goes in the step that
    // reaches it, not one frame later.
    player.Step(0.05f);
    EXPECT_TRUE(Object::IsNull(object));
}

TEST_F(PlayerTest, GuiPassIsRecorded) {
    struct Overlay : Behaviour {
        void OnGUI() override {
            GUI::SetColor(Color::green());
            GUI::Window(
                0, {1, 2, 3, 4},
                [](int) {
                    GUI::Label({1, 2, 3, 4}, "60.0");
                },
                "");
        }
    };
    SceneObject::Create("o")->AddComponent<Overlay>();
    player.Step(0.01f);
    // Setting the colour records no command of its own. The window comes first, then the label
    // drawn by its callback, which still has the green set before the window was opened.
    ASSERT_EQ(GUI::Commands().size(), 2u);
    EXPECT_EQ(GUI::Commands()[0].kind, GUICommandKind::Window);
    EXPECT_EQ(GUI::Commands()[1].text, "60.0");
    EXPECT_EQ(GUI::Commands()[1].color, Color::green());
}

namespace {

// A renderer that notes each frame it is asked to draw in the trace.
class TracingRenderer : public IRenderer {
public:
    void DrawFrame() override { trace.push_back("DrawFrame"); }
    Bitmap ReadScreen() override { return Bitmap(1, 1); }
    int drawCalls() const override { return 0; }
};

class OnGUIRecorder : public Behaviour {
public:
    void LateUpdate() override { trace.push_back("LateUpdate"); }
    void OnGUI() override { trace.push_back("OnGUI"); }
};

}  // namespace

// A backend's renderer draws each frame once its game code and its OnGUI pass have run.
TEST_F(PlayerTest, TheInstalledRendererDrawsEachFrameAfterTheGuiPass) {
    EXPECT_NE(dynamic_cast<HeadlessRenderer*>(&IRenderer::Current()), nullptr);
    IRenderer::SetCurrent(std::make_shared<TracingRenderer>());
    SceneObject::Create("gui")->AddComponent<OnGUIRecorder>();
    player.Step(0.02f);
    player.Step(0.02f);
    // Passing null brings back the headless renderer. The third step therefore ends with OnGUI,
    // without a DrawFrame, and later tests don't draw into the trace.
    IRenderer::SetCurrent(nullptr);
    player.Step(0.02f);
    std::vector<std::string> expected = {"LateUpdate", "OnGUI",     "DrawFrame",  "LateUpdate",
                                         "OnGUI",      "DrawFrame", "LateUpdate", "OnGUI"};
    EXPECT_EQ(trace, expected);
    EXPECT_NE(dynamic_cast<HeadlessRenderer*>(&IRenderer::Current()), nullptr);
}

TEST_F(PlayerTest, EachMomentReachesTheBehavioursThatHaveIt) {
    auto object = SceneObject::Create("a");
    object->AddComponent<OnlyUpdate>()->tag = "u";
    object->AddComponent<NoMoments>();
    object->AddComponent<OnlyLateUpdate>();
    // Added after the late one, yet its Update comes earlier in the trace: the creation order
    // counts within a moment, not across moments.
    object->AddComponent<UpdateFromItsBase>()->tag = "base";
    EXPECT_EQ(Behaviour::MomentsOf<NoMoments>(), 0);
    EXPECT_EQ(Behaviour::MomentsOf<UpdateFromItsBase>(), Behaviour::UPDATE);
    // Only the per-frame moments are in the mask. Recorder also overrides Awake, Start, OnDisable
    // and others, and none of them adds a bit.
    EXPECT_EQ(Behaviour::MomentsOf<Recorder>(),
              Behaviour::FIXED_UPDATE | Behaviour::UPDATE | Behaviour::LATE_UPDATE);
    player.Step(0.01f);
    // All Starts run before the first Update, and in the second step they don't run again.
    EXPECT_EQ(trace, (std::vector<std::string>{"u.Start", "none.Start", "base.Start", "u.Update",
                                               "base.Update", "late.LateUpdate"}));
    trace.clear();
    player.Step(0.01f);
    EXPECT_EQ(trace, (std::vector<std::string>{"u.Update", "base.Update", "late.LateUpdate"}));
}

namespace {

// A system that notes each of its stages in the trace.
class TracingSystem : public IPlayerSystem {
public:
    void BeginFrame() override { trace.push_back("BeginFrame"); }
    void Render() override { trace.push_back("Render"); }
    void EndFrame() override { trace.push_back("EndFrame"); }
    void Shutdown() override { trace.push_back("Shutdown"); }
};

class StageRecorder : public Behaviour {
public:
    void FixedUpdate() override { trace.push_back("FixedUpdate"); }
    void Update() override { trace.push_back("Update"); }
    void LateUpdate() override { trace.push_back("LateUpdate"); }
    void OnGUI() override { trace.push_back("OnGUI"); }
    void OnDestroy() override { trace.push_back("OnDestroy"); }
};

}  // namespace

// The engine's parts above the core take their share of each frame at the
// points the player names, and end before the player's objects do.
TEST(PlayerSystemTest, SystemsRunAtTheirPointsOfTheFrameAndEndBeforeTheObjects) {
    trace.clear();
    auto system = std::make_shared<TracingSystem>();
    {
        // The inner scope ends the player at its closing brace, so the trace checked afterwards
        // holds only what its destruction called.
        Player player;
        Player::AddSystem(system);
        SceneObject::Create("a")->AddComponent<StageRecorder>();
        player.Step(0.02f);
        EXPECT_EQ(trace, (std::vector<std::string>{"BeginFrame", "FixedUpdate", "Update",
                                                   "LateUpdate", "Render", "OnGUI", "EndFrame"}));
        trace.clear();
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"Shutdown", "OnDestroy"}));
    trace.clear();
    // Systems are registered with the Player class rather than with one player, so this one would
    // otherwise join the next player as well.
    Player::RemoveSystem(*system);
    {
        Player player;
        player.Step(0.02f);
    }
    // The trace stays empty through both a Step and the player's end, so a removed system gets
    // neither its frame stages nor Shutdown.
    EXPECT_TRUE(trace.empty());
}
