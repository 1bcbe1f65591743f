#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include "engine/Player.h"

using Engine::Input::Input;
using Engine::Input::KeyCode;

// A key counts as pressed or released only in the frame its change came in,
// and as held until it is released.
TEST(Input, KeysArePressedInTheirFrameAndHeldUntilReleased) {
    Engine::Player player;
    Input::Reset();
    struct Step {
        const char* name;
        int change;  // 1 down, 0 up, -1 none; then a frame passes
        bool key, down, up;
    } steps[] = {
        {"nothing yet", -1, false, false, false},
        {"pressed", 1, true, true, false},
        {"held a frame later", -1, true, false, false},
        {"pressed again while held", 1, true, false, false},
        {"released", 0, false, false, true},
        {"a frame after release", -1, false, false, false},
    };
    for (const Step& step : steps) {
        if (step.change >= 0)
            Input::SetKey(KeyCode::Escape, step.change == 1);
        EXPECT_EQ(Input::GetKey(KeyCode::Escape), step.key) << step.name;
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Escape), step.down) << step.name;
        EXPECT_EQ(Input::GetKeyUp(KeyCode::Escape), step.up) << step.name;
        EXPECT_EQ(Input::anyKey(), step.key) << step.name;
        player.Step(0.02f);
    }
    Input::Reset();
}
