#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace VornTest {

// The stage of the UI suites: a player, an 800 x 600 screen, a root canvas named
// "Canvas" and an event system. A suite that sets up more calls
// UIFixture::SetUp() first and UIFixture::TearDown() last. The player, and with
// it every scene object, goes in TearDown, while the suite's own members (what
// the widgets' listeners write to) are still there.
class UIFixture : public testing::Test {
protected:
    void SetUp() override {
        Engine::Screen::SetResolution(800, 600);
        canvas = Engine::SceneObject::Create<Engine::UI::RectTransform>("Canvas")
                     ->AddComponent<Engine::UI::Canvas>();
        Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::UI::EventSystem>();
        events = Engine::UI::EventSystem::current();
    }
    void TearDown() override {
        _player.reset();
        Engine::Screen::SetResolution(1280, 720);
    }

    // Steps `count` frames of `dt` seconds.
    void Frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i)
            player.Step(dt);
    }

private:
    std::optional<Engine::Player> _player{std::in_place};

protected:
    Engine::Player& player = *_player;
    std::shared_ptr<Engine::UI::Canvas> canvas;
    std::shared_ptr<Engine::UI::EventSystem> events;
};

}  // namespace VornTest
