/*
 * Steps a player through three frames to check that the root counts them and drives a timer, and
 * that the root outlives a scene change.
 */
#include "boot/AppRoot.h"

#include <gtest/gtest.h>

#include "core/Timers.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"

TEST(AppRoot, CountsFramesAndPumpsTheTimers) {
    Engine::Player player;
    auto root = Engine::SceneObject::Create("AppRoot")->AddComponent<AppRoot>();
    EXPECT_EQ(AppRoot::Instance(), root);
    EXPECT_EQ(root->FrameNumber(), 0);
    int fired = 0;
    auto timer = Vorn::Timers::Instance().Create([&] { ++fired; }, false, nullptr, true);
    // With a zero delay the timer falls due within the three steps, and it fires once, not per
    // frame.
    timer->Start(0);
    for (int i = 1; i <= 3; ++i) {
        player.Step(1.0f / 60);
        EXPECT_EQ(root->FrameNumber(), i);
    }
    EXPECT_EQ(fired, 1);
    player.LoadScene("Next");
    EXPECT_FALSE(Engine::Object::IsNull(root));
}
