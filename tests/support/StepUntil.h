#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/Player.h"

namespace VornTest {

// Steps the player's virtual clock a frame of `deltaTime` at a time until `done`
// holds; false when the wall-clock deadline passed first. Background threads (a
// socket loop, a transfer) get a moment between frames; the deadline bounds the
// real wait, so a loaded machine only makes it slower.
inline bool StepUntil(Engine::Player& player, const std::function<bool()>& done,
                      float deltaTime = 0.02f,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        player.Step(deltaTime);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Waits on the wall clock, without frames, until `done` holds (another thread's
// work); false when the deadline passed first.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace VornTest
