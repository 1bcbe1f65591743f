#include "engine/render/Animation.h"

#include <gtest/gtest.h>

#include "engine/Player.h"
#include "engine/SceneObject.h"

// A clip plays on the game clock from its start, and at its end stops or, when
// looping, starts over.
TEST(Animation, ClipsPlayOnTheClockAndStopOrLoopAtTheirEnd) {
    struct Case {
        const char* name;
        bool loop;
        int frames;  // of 0.25 s after Play
        bool playing;
        float time;
    } cases[] = {
        {"under way", false, 2, true, 0.5f},
        {"stops at its end", false, 4, false, 0},
        {"loops past its end", true, 5, true, 0.25f},
    };
    for (const Case& c : cases) {
        Engine::Player player;
        auto animation = Engine::SceneObject::Create("figure")->AddComponent<Engine::Animation>();
        animation->AddClip("walk", 1);
        animation->SetLoop(c.loop);
        player.Step(0.25f);  // the first frame starts the behaviour
        ASSERT_TRUE(animation->Play()) << c.name;
        for (int i = 0; i < c.frames; ++i)
            player.Step(0.25f);
        EXPECT_EQ(animation->isPlaying(), c.playing) << c.name;
        EXPECT_FLOAT_EQ(animation->time(), c.time) << c.name;
    }
}
