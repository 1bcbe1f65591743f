/*
 * Plays scripted touches through a Player and checks how the pan, scale and rotate recognisers
 * share them. A script feeds the player frame by frame, the recognisers registered with the
 * GestureManager change state, and the fixture's callbacks write each change into one trace, which
 * also adds up the motion reported while Executing. The tests then compare that trace with totals
 * worked out by hand. Because the trace and recognisers last for a whole test, a test that plays
 * several gestures resets the trace between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/input/GestureManager.h"
#include "engine/input/PanGestureRecognizer.h"
#include "engine/input/RotateGestureRecognizer.h"
#include "engine/input/ScaleGestureRecognizer.h"
#include "engine/input/TouchScript.h"

using namespace Engine;
using namespace Engine::Input;

namespace {

// What each recogniser reported while Executing, per scripted gesture.
struct Trace {
    std::vector<std::string> states;
    Vector2 panned;
    float scale = 1;
    float turned = 0;
};

class MultiTouchTest : public testing::Test {
protected:
    void SetUp() override {
        auto record = [this](const std::string& who) {
            // The name is captured by value, since the callback is called long after this call of
            // record has returned.
            return GestureRecognizer::StateCallback::FromCallable(
                [this, who](const std::shared_ptr<GestureRecognizer>& g) {
                    trace.states.push_back(who + ":" + ToString(g->State()));
                    if (g->State() != GestureRecognizerState::Executing)
                        return;
                    if (g == pan)
                        trace.panned += Vector2{pan->DeltaX(), pan->DeltaY()};
                    // Each multiplier is relative to the previous step, so the total is a product:
                    // 150/125 * 175/150 * 200/175 = 1.6 for the pinch out.
                    if (g == scale)
                        trace.scale *= scale->ScaleMultiplier();
                    if (g == rotate)
                        trace.turned += rotate->RotationDegreesDelta();
                });
        };
        pan->SetStateUpdated(record("pan"));
        scale->SetStateUpdated(record("scale"));
        rotate->SetStateUpdated(record("rotate"));
        for (const auto& g : {std::static_pointer_cast<GestureRecognizer>(pan),
                              std::static_pointer_cast<GestureRecognizer>(scale),
                              std::static_pointer_cast<GestureRecognizer>(rotate)}) {
            manager.AddGesture(g);
        }
    }
    // The manager is a shared instance that outlives the fixture, so the recognisers are taken out
    // before the next test adds its own.
    void TearDown() override { manager.Clear(); }
    // Names each of the three pairs once; permission given from one side serves both recognisers.
    void AllowAll() {
        pan->AllowSimultaneousExecution(scale);
        pan->AllowSimultaneousExecution(rotate);
        scale->AllowSimultaneousExecution(rotate);
    }
    int Count(const std::string& state) const {
        int n = 0;
        for (const auto& s : trace.states)
            n += s == state;
        return n;
    }

    // Declared first, so the player is constructed before the recognisers and destroyed after
    // them.
    Player player;
    GestureManager& manager = GestureManager::Instance();
    std::shared_ptr<PanGestureRecognizer> pan = std::make_shared<PanGestureRecognizer>();
    std::shared_ptr<ScaleGestureRecognizer> scale = std::make_shared<ScaleGestureRecognizer>();
    std::shared_ptr<RotateGestureRecognizer> rotate = std::make_shared<RotateGestureRecognizer>();
    Trace trace;
};

}  // namespace

TEST_F(MultiTouchTest, ScriptedGesturesReportTheirMotion) {
    AllowAll();
    struct Case {
        const char* name;
        TouchScript script;
        Vector2 panned;  // sum of the Executing deltas (the Began step is not reported)
        float scale;
        float turned;
    };
    // The first step of each gesture is spent on Began and is missing from the totals. Pinch in
    // goes 175, 150, 125, 100, so 100/175 remains; twist back goes 20, 10, 0, -10, so three steps
    // of -10 remain.
    Case cases[] = {
        // 10 moves of 10 px: the first begins, nine execute.
        {"one-finger drag", TouchScript().Drag(0, {100, 100}, {200, 100}, 10), {90, 0}, 1, 0},
        {"drag down", TouchScript().Drag(0, {300, 300}, {300, 250}, 5), {0, -40}, 1, 0},
        // Distance 100 -> 200 in 4 steps of 25: 125 begins, 150, 175, 200 execute.
        {"pinch out", TouchScript().Pinch({640, 360}, 100, 200, 4), {0, 0}, 200.0f / 125.0f, 0},
        {"pinch in", TouchScript().Pinch({640, 360}, 200, 100, 4), {0, 0}, 100.0f / 175.0f, 0},
        // 0 -> 40 degrees in 4 steps: 10 begins, three steps of 10 execute.
        {"twist", TouchScript().Twist({640, 360}, 100, 0, 40, 4), {0, 0}, 1, 30},
        {"twist back", TouchScript().Twist({640, 360}, 100, 30, -10, 4), {0, 0}, 1, -30},
    };
    for (auto& c : cases) {
        // A fresh Trace puts the scale back to 1, the neutral value for the product.
        trace = {};
        c.script.Play(player, 1.0f / 60);
        EXPECT_NEAR(trace.panned.x, c.panned.x, 1e-3f) << c.name;
        EXPECT_NEAR(trace.panned.y, c.panned.y, 1e-3f) << c.name;
        EXPECT_NEAR(trace.scale, c.scale, 1e-4f) << c.name;
        EXPECT_NEAR(trace.turned, c.turned, 1e-3f) << c.name;
        // Back in Possible, the recognisers can take up the next case without being set up again.
        EXPECT_EQ(pan->State(), GestureRecognizerState::Possible) << c.name;
        EXPECT_EQ(scale->State(), GestureRecognizerState::Possible) << c.name;
        EXPECT_EQ(rotate->State(), GestureRecognizerState::Possible) << c.name;
    }
}

TEST_F(MultiTouchTest, PinchAndTwistRunTogetherOnlyWhenAllowed) {
    // A pinch that also turns: both recognisers see it once allowed.
    auto both = [] {
        TouchScript script;
        script.Down(0, {540, 360}).Down(1, {740, 360});
        for (int i = 1; i <= 5; ++i) {
            // The fingers stay opposite each other around (640, 360). By the fifth step the arm
            // has grown from 100 to 150 and turned 0.5 radians, so either recogniser alone has
            // enough motion to begin.
            float radians = static_cast<float>(i) * 0.1f;
            float arm = 100.0f + 10.0f * static_cast<float>(i);
            script.NextFrame()
                .Move(0, {640 - arm * std::cos(radians), 360 - arm * std::sin(radians)})
                .Move(1, {640 + arm * std::cos(radians), 360 + arm * std::sin(radians)});
        }
        script.Up(0, {0, 0}).Up(1, {0, 0});
        return script;
    };
    // No permission has been given yet, so this run shows the default.
    both().Play(player, 1.0f / 60);
    EXPECT_EQ(Count("scale:Began") + Count("rotate:Began"), 1)
        << "exclusive: only the first to recognise runs";

    trace = {};
    scale->AllowSimultaneousExecution(rotate);
    both().Play(player, 1.0f / 60);
    EXPECT_EQ(Count("scale:Began"), 1);
    EXPECT_EQ(Count("rotate:Began"), 1);
    EXPECT_EQ(Count("scale:Ended"), 1);
    EXPECT_EQ(Count("rotate:Ended"), 1);

    trace = {};
    // Withdrawing the permission must bring back the exclusive behaviour of the first run.
    scale->DisallowSimultaneousExecution(rotate);
    both().Play(player, 1.0f / 60);
    EXPECT_EQ(Count("scale:Began") + Count("rotate:Began"), 1);
}

TEST_F(MultiTouchTest, SecondFingerDuringPanIsNoJump) {
    AllowAll();
    TouchScript script;
    // The final false keeps finger 0 down, so the pan is still running when the second finger
    // lands.
    script.Drag(0, {100, 100}, {150, 100}, 5, false);
    // The landing moves the midpoint of the touches from (150, 100) to (375, 350). A pan that took
    // this for motion would add 225 to x and 250 to y.
    script.NextFrame().Down(1, {600, 600});
    script.NextFrame().Move(0, {160, 100}).Move(1, {610, 600});
    script.Up(0, {160, 100}).Up(1, {610, 600});
    script.Play(player, 1.0f / 60);
    // Four executing moves of 10 px with one finger, then both fingers 10 px
    // together: the new finger's landing far away adds nothing.
    EXPECT_NEAR(trace.panned.x, 50, 1e-3f);
    EXPECT_NEAR(trace.panned.y, 0, 1e-3f);
}

TEST_F(MultiTouchTest, SmallMotionsStayBelowTheThresholds) {
    // With all pairs allowed, silence can't come from one recogniser holding another back.
    AllowAll();
    pan->SetThresholdUnits(10);
    scale->SetThresholdUnits(10);
    rotate->SetAngleThreshold(5);
    // Each gesture stops just short of its limit: 8 of 10 units for the drag and the pinch, 4 of 5
    // degrees for the twist. The empty list means that no state change was reported at all.
    TouchScript().Drag(0, {100, 100}, {108, 100}, 4).Play(player, 1.0f / 60);
    TouchScript().Pinch({640, 360}, 100, 108, 4).Play(player, 1.0f / 60);
    TouchScript().Twist({640, 360}, 100, 0, 4, 4).Play(player, 1.0f / 60);
    EXPECT_EQ(trace.states, std::vector<std::string>{});
}
