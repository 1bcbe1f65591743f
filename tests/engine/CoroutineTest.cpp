/*
 * Drives coroutines frame by frame through Player::Step and checks when they resume and what ends
 * them. Each test starts a routine on a Host, which runs at once up to its first wait, then steps
 * the player with a chosen frame time. Where order or timing matters, the routine records it in
 * trace or in a variable of the test.
 */
#include "engine/Coroutine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

using namespace Engine;

namespace {

struct Host : Behaviour {};

struct Flag : IWaitObject {
    bool set = false;
    bool keepWaiting() const override { return !set; }
};

class CoroutineTest : public testing::Test {
protected:
    Player player;
    // Declared after player, so it is made once the player exists and released before it.
    std::shared_ptr<Host> host = SceneObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> trace;
};

}  // namespace

TEST_F(CoroutineTest, StartRunsToFirstSuspensionThenOncePerFrame) {
    // The captures live in the lambda and not in the coroutine's frame, so the lambda needs a name
    // and must outlive the coroutine. Calling a temporary one would leave the captured pointer
    // dangling at the first resumption.
    auto routine = [this]() -> Coroutine {
        trace.push_back("a");
        co_await NextFrame{};
        trace.push_back("b");
        co_await NextFrame{};
        trace.push_back("c");
    };
    auto handle = host->StartCoroutine(routine());
    EXPECT_EQ(trace, (std::vector<std::string>{"a"}));
    player.Step(0.01f);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(handle.IsDone());
    player.Step(0.01f);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_EQ(player.runningCoroutineCount(), 0u);
}

TEST_F(CoroutineTest, WaitKinds) {
    auto flag = std::make_shared<Flag>();
    auto routine = [&]() -> Coroutine {
        co_await WaitForSeconds{0.1f};
        trace.push_back("seconds " + std::to_string(Time::frameCount()));
        co_await flag;
        trace.push_back("flag " + std::to_string(Time::frameCount()));
        co_await WaitForSecondsRealtime{0.05f};
        trace.push_back("realtime " + std::to_string(Time::frameCount()));
    };
    // Frames of 0.05 at half speed add 0.025 of game time, so 0.1 seconds take 4 frames. The flag
    // then blocks until it is set after frame 10. The real-time wait ignores the scale: 0.05 is
    // one frame, 11 to 12, where game time would need two.
    Time::SetTimeScale(0.5f);
    host->StartCoroutine(routine());
    for (int i = 0; i < 10; ++i)
        player.Step(0.05f);  // game time 0.025 per frame
    EXPECT_EQ(trace, (std::vector<std::string>{"seconds 4"}));
    flag->set = true;
    player.Step(0.05f);
    player.Step(0.05f);
    player.Step(0.05f);
    EXPECT_EQ(trace, (std::vector<std::string>{"seconds 4", "flag 11", "realtime 12"}));
}

TEST_F(CoroutineTest, AwaitsOtherTasksAndNestedRoutines) {
    auto child = [this](std::string name, int frames) -> Coroutine {
        for (int i = 0; i < frames; ++i)
            co_await NextFrame{};
        trace.push_back(name);
    };
    // Waits for a child in both ways: through the handle of one started on its own, and directly
    // on a Coroutine.
    auto parent = [&]() -> Coroutine {
        auto started = host->StartCoroutine(child("started", 2));
        co_await started;
        co_await child("nested", 1);
        trace.push_back("parent");
    };
    auto handle = host->StartCoroutine(parent());
    for (int i = 0; i < 10 && !handle.IsDone(); ++i)
        player.Step(0.01f);
    EXPECT_EQ(trace, (std::vector<std::string>{"started", "nested", "parent"}));
}

TEST_F(CoroutineTest, EndsWithItsHostAndWhenStopped) {
    int runs = 0;
    auto forever = [&]() -> Coroutine {
        for (;;) {
            ++runs;
            co_await NextFrame{};
        }
    };
    auto stopped = host->StartCoroutine(forever());
    stopped.Stop();
    EXPECT_TRUE(stopped.IsDone());
    auto hosted = host->StartCoroutine(forever());
    player.Step(0.01f);
    EXPECT_EQ(runs, 3);
    // runs is 3 by now: one from each start and one from the step. Destroy does not end the
    // coroutine at once; it runs a last time in the following step, giving 4, and is done after
    // it.
    Object::Destroy(host->sceneObject());
    player.Step(0.01f);
    EXPECT_TRUE(hosted.IsDone());
    player.Step(0.01f);
    EXPECT_EQ(runs, 4);
}

// Timed waits keep their length after weeks of play, when a float clock no
// longer resolves a tenth of a second.
TEST_F(CoroutineTest, TimedWaitsKeepTheirLengthLateInALongRun) {
    Time::SetFixedDeltaTime(1.0e6f);  // no fixed steps to run through the jump
    // At 4.0e6 neighbouring floats are 0.25 apart, so adding 0.1 to a float clock would change
    // nothing.
    player.Step(4.0e6f);              // about 46 days
    struct Case {
        const char* name;
        bool realtime;
    };
    for (const Case& c : {Case{"game time", false}, Case{"real time", true}}) {
        bool resumed = false;
        auto routine = [&]() -> Coroutine {
            if (c.realtime) {
                co_await WaitForSecondsRealtime{0.1f};
            } else {
                co_await WaitForSeconds{0.1f};
            }
            resumed = true;
        };
        host->StartCoroutine(routine());
        int frames = 0;
        while (!resumed && frames < 100) {
            player.Step(1.0f / 60);
            ++frames;
        }
        // 0.1 seconds are 6 frames of 1 / 60; the seventh allows for rounding.
        EXPECT_GE(frames, 6) << c.name;
        EXPECT_LE(frames, 7) << c.name;
    }
}

TEST_F(CoroutineTest, ExceptionEndsTheTaskAndIsLogged) {
    auto log = CaptureLogSink::Install();
    auto failing = []() -> Coroutine {
        co_await NextFrame{};
        throw std::invalid_argument("bad step");
    };
    auto handle = host->StartCoroutine(failing());
    // The routine throws in here, yet the step itself has to return normally.
    player.Step(0.01f);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_EQ(log->Lines(LogType::Exception),
              (std::vector<std::string>{"std::invalid_argument: bad step"}));
    EXPECT_THROW(std::rethrow_exception(handle.Error()), std::invalid_argument)
        << "the handle keeps it";
}

TEST_F(CoroutineTest, ATaskMayStopItselfWhileRunning) {
    CoroutineHandle self;
    int after = 0;
    auto routine = [&]() -> Coroutine {
        // This wait is needed: the body starts running inside StartCoroutine, before self is
        // assigned. After Stop the running part still goes on to its next co_await, which does not
        // resume.
        co_await NextFrame{};
        self.Stop();
        co_await NextFrame{};
        ++after;
    };
    self = host->StartCoroutine(routine());
    player.Step(0.01f);
    player.Step(0.01f);
    EXPECT_TRUE(self.IsDone());
    EXPECT_EQ(after, 0);
}
