#pragma once

#include <chrono>
#include <functional>

#include "engine/Player.h"
#include "support/StepUntil.h"

namespace NetworkTest {

// Runs frames on the engine's virtual clock (the hub pumps the sessions) until a
// condition holds or a wall-clock deadline passes. Each frame is short in game time, so that a
// connect on loopback never meets the connect time-out.
class FrameDriver {
public:
    static constexpr float FRAME = 0.001f;

    void Frame(float deltaTime = FRAME) { _player.Step(deltaTime); }

    bool Until(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10),
               float deltaTime = FRAME) {
        return VornTest::StepUntil(_player, condition, deltaTime, deadline);
    }

    Engine::Player& Player() { return _player; }

private:
    Engine::Player _player;
};

}  // namespace NetworkTest
