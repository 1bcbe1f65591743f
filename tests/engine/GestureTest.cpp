/*
 * Drives gesture recognisers with simulated touches through the shared GestureManager and compares
 * the states they report with the expected sequence. The fixture registers a tap recogniser whose
 * callback writes each reported state into `states`, and tests clear that list between touches.
 * Further tests cover who captures a touch, by handler, layer or raycaster, and a drag recogniser
 * built on ContinuousGestureRecognizer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/input/ContinuousGestureRecognizer.h"
#include "engine/input/GestureManager.h"
#include "engine/input/TapGestureRecognizer.h"

using namespace Engine;
using namespace Engine::Input;

namespace {

class GestureTest : public testing::Test {
protected:
    void SetUp() override {
        tap->SetMaximumNumberOfTouchesToTrack(10);
        tap->SetStateUpdated(GestureRecognizer::StateCallback::FromCallable(
            [this](const std::shared_ptr<GestureRecognizer>& g) {
                states.push_back(ToString(g->State()));
            }));
        manager.AddGesture(tap);
    }
    // The manager is a single instance that outlives the fixture, while tap's callback captures
    // `this`, so it is cleared after each test.
    void TearDown() override { manager.Clear(); }

    Player player;
    GestureManager& manager = GestureManager::Instance();
    std::shared_ptr<TapGestureRecognizer> tap = std::make_shared<TapGestureRecognizer>();
    std::vector<std::string> states;
};

// A drag recogniser on the shared base: recognised after 20 pixels.
class DragRecognizer : public ContinuousGestureRecognizer {
public:
    Vector2 moved;

protected:
    bool Recognize() override {
        return Vector2::Distance(CurrentTrackedTouches()[0].position,
                                 CurrentTrackedTouches()[0].startPosition) > 20;
    }
    // Sums the steps between updates rather than the distance from the start, so movement made
    // before recognition is not included.
    void Track() override {
        moved += CurrentTrackedTouches()[0].position - PreviousTouches()[0].position;
    }
};

}  // namespace

TEST_F(GestureTest, TapEndsFailsOnMoveOrDelay) {
    manager.Tap({100, 100});
    EXPECT_EQ(states, (std::vector<std::string>{"Began", "Ended"}));
    states.clear();
    manager.TouchDown(0, {100, 100});
    manager.TouchMove(0, {160, 100});
    manager.TouchUp(0, {160, 100});
    EXPECT_EQ(states, (std::vector<std::string>{"Began", "Failed"}));
    states.clear();
    manager.TouchDown(0, {100, 100});
    // Sixty steps of 1/60 s hold the touch for about a second, long enough for the tap to fail
    // though it never moved.
    for (int i = 0; i < 60; ++i)
        player.Step(1.0f / 60);
    manager.TouchUp(0, {100, 100});
    EXPECT_EQ(states, (std::vector<std::string>{"Began", "Failed"}));
    // The return to Possible is seen only here; it is not among the reported states.
    EXPECT_EQ(tap->State(), GestureRecognizerState::Possible);
}

TEST_F(GestureTest, CaptureHandlerDecidesWhoKeepsTheTouch) {
    auto keeps = SceneObject::Create("keeps");
    keeps->SetTag("NoPass");
    auto passes = SceneObject::Create("passes");
    passes->SetTag("PassThrough");
    passes->SetLayer(GestureManager::UI_LAYER);
    auto ui = SceneObject::Create("ui");
    ui->SetLayer(GestureManager::UI_LAYER);
    manager.SetCaptureGestureHandler(
        [](const std::shared_ptr<SceneObject>& o) -> std::optional<bool> {
            // An answer overrides the layer: `passes` is on the UI layer yet lets the touch
            // through, while `keeps` is captured without being put there. nullopt leaves the
            // decision to the layer, which captures `ui`.
            if (o->CompareTag("PassThrough"))
                return false;
            if (o->CompareTag("NoPass"))
                return true;
            return std::nullopt;
        });
    struct Case {
        std::shared_ptr<SceneObject> object;
        bool captured;
    } cases[] = {{keeps, true}, {passes, false}, {ui, true}, {nullptr, false}};
    for (const auto& c : cases) {
        states.clear();
        manager.TapOn(c.object);
        EXPECT_EQ(manager.LastTouchCaptured(), c.captured)
            << (c.object ? c.object->name() : "nothing");
        // A captured touch must not reach the tap recogniser, so `states` stays empty exactly when
        // the touch is captured.
        EXPECT_EQ(states.empty(), c.captured) << (c.object ? c.object->name() : "nothing");
    }
}

TEST_F(GestureTest, RaycastersFindTheTouchedObject) {
    auto button = SceneObject::Create("button");
    button->SetLayer(GestureManager::UI_LAYER);
    manager.AddRaycaster([button](Vector2 p) { return p.x < 50 ? button : nullptr; });
    manager.Tap({10, 10});
    EXPECT_TRUE(manager.LastTouchCaptured());
    manager.Tap({100, 10});
    EXPECT_FALSE(manager.LastTouchCaptured());
}

TEST_F(GestureTest, ContinuousBaseBeginsExecutesAndEnds) {
    auto drag = std::make_shared<DragRecognizer>();
    std::vector<std::string> dragStates;
    drag->SetStateUpdated(GestureRecognizer::StateCallback::FromCallable(
        [&](const std::shared_ptr<GestureRecognizer>& g) {
            dragStates.push_back(ToString(g->State()));
        }));
    manager.AddGesture(drag);
    manager.TouchDown(1, {0, 0});
    manager.TouchMove(1, {10, 0});
    manager.TouchMove(1, {30, 0});
    manager.TouchMove(1, {50, 0});
    manager.TouchUp(1, {50, 0});
    // At 10 pixels from the start there is no drag yet, 30 begins it and 50 continues it.
    EXPECT_EQ(dragStates, (std::vector<std::string>{"Began", "Executing", "Ended"}));
    // The steps from 10 to 30 and from 30 to 50 count, 20 each; the first 10 pixels came before
    // recognition.
    EXPECT_FLOAT_EQ(drag->moved.x, 40);
}
