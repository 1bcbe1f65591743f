/*
 * Steps a player frame by frame and checks what Keyboard reports for a key that is pressed, held,
 * repeated and released. Key changes are sent first and read after the Step that follows, as a
 * press counts from the next frame on.
 */
#include "engine/input/Keyboard.h"

#include <gtest/gtest.h>

#include "engine/Player.h"

using namespace Engine;
using Engine::Input::KeyCode;
using Engine::Input::Keyboard;

// A key pressed between frames is down for the next frame only, held until
// released, and up for the frame after its release.
TEST(Keyboard, APressIsDownForTheFrameAfterItAndHeldUntilReleased) {
    Player player;
    struct Frame {
        const char* name;
        bool press, release;
        bool held, down, up;
    } frames[] = {
        {"pressed", true, false, true, true, false},
        {"held", false, false, true, false, false},
        {"repeated by the system", true, false, true, false, false},
        {"released", false, true, false, false, true},
        {"after", false, false, false, false, false},
    };
    for (const auto& frame : frames) {
        // The third frame presses again without a release in between, so the key stays held but
        // does not count as newly down.
        if (frame.press) Keyboard::KeyDown(KeyCode::Escape);
        if (frame.release) Keyboard::KeyUp(KeyCode::Escape);
        player.Step(0.02f);
        EXPECT_EQ(Keyboard::GetKey(KeyCode::Escape), frame.held) << frame.name;
        EXPECT_EQ(Keyboard::GetKeyDown(KeyCode::Escape), frame.down) << frame.name;
        EXPECT_EQ(Keyboard::GetKeyUp(KeyCode::Escape), frame.up) << frame.name;
        EXPECT_FALSE(Keyboard::GetKey(KeyCode::A)) << frame.name;
    }
}

TEST(Keyboard, ANewPlayerForgetsHeldKeys) {
    // Pressed before the player exists: creating one must drop the press, or Space would show as
    // held after the Step.
    Keyboard::KeyDown(KeyCode::Space);
    {
        Player player;
        player.Step(0.02f);
        EXPECT_FALSE(Keyboard::GetKey(KeyCode::Space));
        EXPECT_FALSE(Keyboard::GetKeyDown(KeyCode::Space));
    }
}
