/*
 * Runs two frame-rate displays under a simulated player and reads back the drawing commands they
 * issue. Each Step advances one frame by a chosen time, so the expected rates are exact arithmetic
 * instead of real measurements. Text, position, colour and style are then compared with what the
 * component should have drawn.
 */
#include "core/FPS.h"

#include <gtest/gtest.h>

#include "engine/GUI.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/TextAnchor.h"

using Engine::Color;
using Engine::GUI;
using Engine::GUICommandKind;
using Engine::Player;
using Engine::SceneObject;

TEST(FPS, WindowShowsGameTimeRateAndColour) {
    struct Case {
        float frameTime;
        const char* expectedText;
        Color expectedColor;
    };
    // The rate is one over the frame time: 1 / 0.02 is 50 and 1 / 0.04 is 25. The faster rate is
    // drawn green, the slower white.
    const Case cases[] = {
        {0.02f, "50.0", Color::green()},
        {0.04f, "25.0", Color::white()},
    };
    for (const auto& c : cases) {
        Player player;
        auto fps = SceneObject::Create("fps")->AddComponent<Vorn::FPS>();
        fps->m_ShowRect = {10, 20, 120, 40};
        player.Step(c.frameTime);
        EXPECT_EQ(fps->FPSText(), "NaN") << "computed before any frame was counted";
        // One step is too few for a reading, so thirty more let the component measure and replace
        // the NaN text.
        for (int i = 0; i < 30; ++i)
            player.Step(c.frameTime);

        const auto& commands = GUI::Commands();
        ASSERT_EQ(commands.size(), 2u) << c.frameTime;
        EXPECT_EQ(commands[0].kind, GUICommandKind::Window);
        EXPECT_EQ(commands[0].id, 0);
        EXPECT_EQ(commands[0].text, "");
        EXPECT_EQ(commands[0].rect, fps->m_ShowRect);
        EXPECT_EQ(commands[1].kind, GUICommandKind::Label);
        EXPECT_EQ(commands[1].rect, fps->m_ShowRect);
        EXPECT_EQ(commands[1].text, c.expectedText) << c.frameTime;
        EXPECT_EQ(commands[1].color, c.expectedColor) << c.frameTime;
        EXPECT_EQ(commands[1].style.fontSize, 20);
        EXPECT_EQ(commands[1].style.alignment, Engine::TextAnchor::MiddleCenter);
        // The colour that signals the rate is set on the command; the text colour in the style
        // stays white in both cases.
        EXPECT_EQ(commands[1].style.textColor, Color::white());
    }
}

TEST(ShowFPS, MeasuresRealTimeEveryInterval) {
    Player player;
    auto show = SceneObject::Create("show")->AddComponent<Vorn::ShowFPS>();
    // An eighth of a second is exact in binary, so four steps after the origin add up to exactly
    // 0.5 without rounding.
    player.Step(0.125f);  // Start takes the time of this frame as its origin
    for (int i = 0; i < 3; ++i)
        player.Step(0.125f);
    EXPECT_FLOAT_EQ(show->fps, 0.0f) << "not half a second yet";
    player.Step(0.125f);
    // The origin frame is counted too, though its time is not: 5 / 0.5 gives 10. The frame counter
    // then restarts for the next interval.
    EXPECT_FLOAT_EQ(show->fps, 10.0f) << "5 frames counted over 0.5 s";
    EXPECT_EQ(show->frames, 0);
    const auto& commands = GUI::Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, GUICommandKind::Label);
    EXPECT_EQ(commands[0].rect, (Engine::Rect{200, 0, 300, 60}));
    EXPECT_EQ(commands[0].text, "10");
}
