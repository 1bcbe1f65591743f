/*
 * Drives a camera rig with scripted touches or with velocities set by hand, one step of 1/60
 * second at a time, and compares position, yaw and leftover velocity with worked-out numbers.
 * Gestures feed three velocities, for panning, zooming and turning; a step applies them to the
 * target and damps them, so the rig coasts after the fingers lift until they are cut to zero. The
 * height stays between 200 and 400, a turn goes round the ground point in view, and panning is
 * blocked during a turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/input/GestureManager.h"
#include "engine/input/PanGestureRecognizer.h"
#include "engine/input/RotateGestureRecognizer.h"
#include "engine/input/ScaleGestureRecognizer.h"
#include "engine/input/TouchScript.h"
#include "world/CameraMove.h"

using namespace Engine;
using Engine::Input::GestureManager;
using Engine::Input::TouchScript;
using Town::CameraMove;

namespace {

constexpr float DT = 1.0f / 60;

// A camera rig 300 units up, pitched 45 degrees down, on a 160 dpi screen:
// one inch of drag is 160 pixels.
class CameraMoveTest : public testing::Test {
protected:
    void SetUp() override {
        Screen::SetResolution(1280, 720);
        Screen::SetDpi(160);
        rig = SceneObject::Create("rig");
        rig->transform()->SetPosition({0, 300, 0});
        rig->transform()->SetEulerAngles({45, 0, 0});
        move = rig->AddComponent<CameraMove>();
        player.Step(DT);  // a frame before the gestures, so they see a frame time
    }
    // The recognisers sit in a singleton and must go before the next rig adds its own; one test
    // counts on finding exactly three.
    void TearDown() override { GestureManager::Instance().Clear(); }

    float Yaw() const { return rig->transform()->eulerAngles().y; }

    Player player;
    std::shared_ptr<SceneObject> rig;
    std::shared_ptr<CameraMove> move;
};

// The short way round between two headings in degrees: 359 and 1 are 358 apart by subtraction, and
// the smaller of 358 and 360 - 358 is 2. The fmod takes off whole turns first.
float AngleGap(float a, float b) {
    float gap = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(gap, 360.0f - gap);
}

}  // namespace

TEST_F(CameraMoveTest, GestureScriptsMoveZoomAndTurnTheRigFrameByFrame) {
    // A position is the sum of all steps so far. In the one-finger drag, frame 1 only begins the
    // gesture; then come steps of 0.5714, 0.5714 * 0.95 + 0.5714 = 1.1143, 1.6300 and 2.1199,
    // which add up to 5.4356 at frame 5. The sign is negative because the rig moves against the
    // finger.
    struct Checkpoint {
        int frame;  // frame 0 puts the fingers down
        Vector3 position;
        float yaw;
    };
    // The last checkpoint's frame is the script's moves plus the idle frames: 10 + 200 = 210 for
    // the drag.
    struct Case {
        const char* name;
        TouchScript script;
        int idleFrames;                       // frames after the script, to let inertia run out
        std::vector<Checkpoint> checkpoints;  // the last one: at rest
    };
    // Worked out frame by frame from the camera's rules: a 16 px move is 0.1
    // inch, giving 0.1 * (1/60) * 400 * 300/350 = 0.5714 units a move; a pinch
    // adds forward * multiplier * (1/60) * 100 a move; a twist of 3 degrees
    // adds 3 * (1/60) * 200 degrees a frame; every velocity decays by 0.95 a
    // frame (the turn by 0.9025). The first move of a gesture only begins it.
    Case cases[] = {
        {"one-finger drag",
         TouchScript().Drag(0, {100, 100}, {260, 100}, 10),
         200,
         {{2, {-0.5714f, 300.0000f, 0.0000f}, 0.0000f},
          {5, {-5.4356f, 300.0000f, 0.0000f}, 0.0000f},
          {10, {-22.5684f, 300.0000f, 0.0000f}, 0.0000f},
          {20, {-54.7853f, 300.0000f, 0.0000f}, 0.0000f},
          {210, {-102.6584f, 300.0000f, 0.0000f}, 0.0000f}}},
        {"flick then release",
         TouchScript().Drag(0, {640, 200}, {640, 344}, 3),
         200,
         {{3, {0.0000f, 300.0000f, -5.0571f}, 0.0000f},
          {10, {0.0000f, 300.0000f, -24.2170f}, 0.0000f},
          {40, {0.0000f, 300.0000f, -59.0513f}, 0.0000f},
          {203, {0.0000f, 300.0000f, -68.3784f}, 0.0000f}}},
        // 4000 px in one move: a finger landing elsewhere, not a drag.
        {"jump is dropped",
         TouchScript().Drag(0, {0, 360}, {8000, 360}, 2),
         10,
         {{12, {0.0000f, 300.0000f, 0.0000f}, 0.0000f}}},
        {"pinch out past the floor",
         TouchScript().Pinch({640, 360}, 100, 400, 30),
         200,
         {{2, {0.0000f, 298.7144f, 1.2856f}, 0.0000f},
          {10, {0.0000f, 249.9925f, 50.0075f}, 0.0000f},
          {30, {0.0000f, 200.0000f, 100.0000f}, 0.0000f},
          {230, {0.0000f, 200.0000f, 100.0000f}, 0.0000f}}},
        {"pinch in past the ceiling",
         TouchScript().Pinch({640, 360}, 400, 100, 30),
         200,
         {{2, {0.0000f, 301.2095f, -1.2095f}, 0.0000f},
          {10, {0.0000f, 347.8725f, -47.8725f}, 0.0000f},
          {30, {0.0000f, 400.0000f, -100.0000f}, 0.0000f},
          {230, {0.0000f, 400.0000f, -100.0000f}, 0.0000f}}},
        {"twist",
         TouchScript().Twist({640, 360}, 100, 0, 27, 9),
         300,
         {{3, {-145.5574f, 300.0000f, 37.6776f}, 29.0250f},
          {9, {283.6848f, 300.0000f, 202.4145f}, 288.9828f},
          {30, {-188.2454f, 300.0000f, 66.4113f}, 38.8648f},
          {309, {-294.9738f, 300.0000f, 354.6848f}, 100.5028f}}},
    };
    for (auto& c : cases) {
        // Only the transform is reset. The velocities must have died out in the case before, which
        // the checks after each script make sure of.
        rig->transform()->SetPosition({0, 300, 0});
        rig->transform()->SetEulerAngles({45, 0, 0});
        for (int i = 0; i < c.idleFrames; ++i)
            c.script.NextFrame();
        // Checkpoints must be in rising frame order: one whose frame has already passed is not
        // matched and blocks those behind it.
        std::size_t next = 0;
        c.script.Play(player, DT, [&](int frame) {
            if (next >= c.checkpoints.size() || c.checkpoints[next].frame != frame)
                return;
            const Checkpoint& at = c.checkpoints[next++];
            Vector3 p = rig->transform()->position();
            std::string where = std::string(c.name) + " frame " + std::to_string(frame);
            EXPECT_NEAR(p.x, at.position.x, 0.05f) << where;
            EXPECT_NEAR(p.y, at.position.y, 0.05f) << where;
            EXPECT_NEAR(p.z, at.position.z, 0.05f) << where;
            EXPECT_LT(AngleGap(Yaw(), at.yaw), 0.05f) << where << " yaw " << Yaw();
            EXPECT_NEAR(rig->transform()->eulerAngles().x, 45, 0.01f)
                << where << ": the pitch stays";
        });
        // The callback says nothing on frames without a checkpoint, so this shows that none was
        // missed.
        EXPECT_EQ(next, c.checkpoints.size()) << c.name;
        EXPECT_EQ(move->moveVelocity, Vector3::zero()) << c.name << ": at rest";
        EXPECT_EQ(move->zoomVelocity, Vector3::zero()) << c.name << ": at rest";
        EXPECT_EQ(move->angularVelocity, 0.0f) << c.name << ": at rest";
    }
}

TEST_F(CameraMoveTest, TwistTurnsAboutTheLookedAtGroundPoint) {
    TouchScript().Twist({640, 360}, 100, 0, 30, 6).Play(player, DT);
    for (int i = 0; i < 100; ++i)
        player.Step(DT);
    // Pitched 45 degrees at height h, the rig looks at the ground h ahead.
    auto t = rig->transform();
    // Follows the view line down to height 0. From 0,300,0 with a forward of 0,-0.7071,0.7071 the
    // factor is 300 / 0.7071 = 424.3, which lands at 0,0,300. The rig circles that point, so its
    // own position changes while the point does not.
    Vector3 ground = t->position() + t->forward() * (t->position().y / -t->forward().y);
    EXPECT_NEAR(ground.x, 0, 0.05f);
    EXPECT_NEAR(ground.y, 0, 0.05f);
    EXPECT_NEAR(ground.z, 300, 0.05f);
    // A rig that ignored the twist would pass the checks above.
    EXPECT_GT(AngleGap(Yaw(), 0), 1.0f) << "it did turn";
}

TEST_F(CameraMoveTest, ZoomStopsExactlyAtTheHeightLimit) {
    // A step past the limit is shortened as a whole, not just in y. From 390, a zoom of 20 up has
    // room for 10, which is half: the velocity becomes 0,10,-10, and damping by 0.95 leaves
    // 0,9.5,-9.5.
    struct Case {
        const char* name;
        float height;
        Vector3 zoom;
        float landed;
        Vector3 zoomAfter;  // the scaled velocity, damped once
    } cases[] = {
        {"390 to 410 ends at 400", 390, {0, 20, -20}, 400, {0, 9.5f, -9.5f}},
        {"210 to 190 ends at 200", 210, {0, -20, 20}, 200, {0, -9.5f, 9.5f}},
        {"inside the band", 300, {0, 20, -20}, 320, {0, 19, -19}},
        {"a tiny step past the limit stops", 399.999f, {0, 0.005f, 0}, 399.999f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        rig->transform()->SetPosition({0, c.height, 0});
        // Units a frame, with no step time in it: 300 plus 20 is 320 after one step.
        move->zoomVelocity = c.zoom;
        player.Step(DT);
        EXPECT_NEAR(rig->transform()->position().y, c.landed, 1e-3f) << c.name;
        EXPECT_NEAR(move->zoomVelocity.y, c.zoomAfter.y, 1e-4f) << c.name;
        EXPECT_NEAR(move->zoomVelocity.z, c.zoomAfter.z, 1e-4f) << c.name;
        move->zoomVelocity = Vector3::zero();
    }
}

TEST_F(CameraMoveTest, RotationCoastsDownAndBlocksPanning) {
    move->angularVelocity = 10;
    player.Step(DT);
    EXPECT_NEAR(move->angularVelocity, 9.025f, 1e-4f);
    int frames = 1;
    // The cap ends the loop if the turn does not die out; the frame count below then fails.
    while (move->angularVelocity != 0 && frames < 1000) {
        float before = move->angularVelocity;
        player.Step(DT);
        ++frames;
        if (move->angularVelocity != 0) {
            EXPECT_NEAR(move->angularVelocity, before * 0.9025f, 1e-5f);
        }
    }
    // 10 * 0.9025^89 = 0.00108 still turns; 10 * 0.9025^90 = 0.00098 stops.
    EXPECT_EQ(frames, 90);

    // The same coast with and without a drag over it ends in the same place.
    auto coast = [&](bool drag) {
        rig->transform()->SetPosition({0, 300, 0});
        rig->transform()->SetEulerAngles({45, 0, 0});
        // Enough to outlast the script: after 20 frames it is still 10 * 0.9025^20, about 1.3, so
        // the whole drag falls within the turn.
        move->angularVelocity = 10;
        TouchScript script;
        if (drag) {
            script.Drag(0, {100, 100}, {400, 100}, 10);
        } else {
            // The turn itself moves the rig, so the two runs can be compared only if they last
            // equally long.
            script.NextFrame(10);
        }
        script.NextFrame(10);
        script.Play(player, DT);
        return rig->transform()->position();
    };
    Vector3 still = coast(false);
    Vector3 dragged = coast(true);
    EXPECT_NEAR(still.x, dragged.x, 1e-3f);
    EXPECT_NEAR(still.z, dragged.z, 1e-3f);
    EXPECT_EQ(move->moveVelocity, Vector3::zero());
}

TEST_F(CameraMoveTest, FrozenCameraDropsItsVelocities) {
    // All three velocities are set and a drag tries to add more. The frozen camera must neither
    // apply nor keep them, so nothing is left to play out if it is allowed to move again.
    move->moveAllow = false;
    move->moveVelocity = {5, 0, 5};
    move->zoomVelocity = {0, -5, 5};
    move->angularVelocity = 3;
    TouchScript().Drag(0, {100, 100}, {300, 100}, 5).Play(player, DT);
    EXPECT_EQ(rig->transform()->position(), (Vector3{0, 300, 0}));
    EXPECT_EQ(move->moveVelocity, Vector3::zero());
    EXPECT_EQ(move->zoomVelocity, Vector3::zero());
    EXPECT_EQ(move->angularVelocity, 0.0f);
}

TEST_F(CameraMoveTest, RecognisersJoinTheRegistryWhileEnabled) {
    auto& registry = GestureManager::Instance();
    ASSERT_EQ(registry.Gestures().size(), 3u);
    EXPECT_EQ(move->Target, rig->transform()) << "its own transform when none is set";
    EXPECT_TRUE(move->PanGesture->CanExecuteWith(*move->ScaleGesture));
    EXPECT_TRUE(move->PanGesture->CanExecuteWith(*move->RotateGesture));
    EXPECT_TRUE(move->ScaleGesture->CanExecuteWith(*move->RotateGesture));
    // Disabling must take out all three, and enabling again must not register one twice.
    move->SetEnabled(false);
    EXPECT_TRUE(registry.Gestures().empty());
    move->SetEnabled(true);
    EXPECT_EQ(registry.Gestures().size(), 3u);

    // Another rig as the target: the component's own object stays put.
    auto other = SceneObject::Create("other rig");
    other->transform()->SetPosition({0, 300, 0});
    move->Target = other->transform();
    TouchScript().Drag(0, {100, 100}, {260, 100}, 10).Play(player, DT);
    EXPECT_LT(other->transform()->position().x, -1);
    EXPECT_EQ(rig->transform()->position(), (Vector3{0, 300, 0}));
}

TEST_F(CameraMoveTest, DebugTextFormatsItsArguments) {
    auto log = CaptureLogSink::Install();
    // An index may be used twice; {5} has no argument and {x} is no number, so both stay as
    // written.
    CameraMove::DebugText("zoom {0} at {1}, {0} again; {5} and {x} stay", {"2.5", "300"});
    EXPECT_EQ(log->Lines(),
              std::vector<std::string>{"zoom 2.5 at 300, 2.5 again; {5} and {x} stay"});
}
