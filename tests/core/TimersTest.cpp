/*
 * Moves a simulated player along chosen frame times and checks when timers fire, what they report
 * while waiting and how many stay registered. The player's unscaled time is the clock; a frame
 * first advances it and then runs one walk over the registry, so callbacks run inside that call
 * and an exception from one comes out of it. Several tests create, destroy or throw during the
 * walk. The last test also swaps the clock source and server offset behind the time utility and
 * puts them back after each case.
 */
#include "core/Timers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/Time.h"
#include "util/TimeUtil.h"

using Vorn::Timer;
using Vorn::Timers;
using Vorn::TimeUtil;

namespace {

// Stepping the player by a float delta can land a hair short of a due time; a
// step rounded up reaches at least the time the test names.
float StepReaching(double from, double to) {
    double delta = to - from;
    float step = static_cast<float>(delta);
    // For a delta of 0.7 the nearest float is about 0.69999999, which is short, so the next float
    // up, about 0.70000005, is used. A float at or above the delta stays as it is.
    return static_cast<double>(step) < delta ? std::nextafter(step, INFINITY) : step;
}

// Timers on the frame clock of a player the test steps: each case starts at 0.
class TimersTest : public ::testing::Test {
protected:
    TimersTest() { player.emplace(); }

    // A fresh player: the frame clock starts again at 0.
    void RestartClock() {
        player.reset();
        player.emplace();
    }
    // Steps the player to `seconds` on its clock and runs one check of `registry`.
    void FrameAt(double seconds, Timers& registry) {
        // The step is the distance from the current clock, so a test must name its frames in
        // rising order. Naming the current time steps by 0 and still runs a check.
        player->Step(StepReaching(Engine::Time::unscaledTimeAsDouble(), seconds));
        registry.Update();
    }
    void FrameAt(double seconds) { FrameAt(seconds, timers); }

    // Optional, so that a test can drop the player midway and build another.
    std::optional<Engine::Player> player;
    Timers timers;
};

// At namespace scope because FakeClock is a plain function and cannot capture a test's local.
TimeUtil::DateTime fakeNow;
TimeUtil::DateTime FakeClock() {
    return fakeNow;
}

}  // namespace

TEST_F(TimersTest, FiringFollowsIntervalLoopAndRelease) {
    struct Case {
        const char* name;
        float interval;
        bool loop;
        bool release;
        std::vector<double> frames;
        std::vector<double> expectedFires;
        std::size_t expectedCount;  // timers left in the registry
    };
    // A loop re-arms from the frame it fired on, not from the missed due time: with interval 1,
    // firing at 1.2 makes 2.2 due, so 2.0 passes and 2.4 fires; then 3.4 is due, so 3.3 passes and
    // 4.4 fires. With interval 0.5 a first frame at 5.0 is ten intervals late but fires once.
    // Release removes the timer after its callback even when it loops.
    const std::vector<Case> cases = {
        {"one shot fires once at its due time",
         1.0f,
         false,
         false,
         {0.5, 0.999, 1.0, 1.5, 3.0},
         {1.0},
         1},
        {"one shot fires on the first frame past due",
         1.0f,
         false,
         false,
         {0.6, 1.2, 1.8},
         {1.2},
         1},
        {"loop re-arms from the frame it fired",
         1.0f,
         true,
         false,
         {0.4, 0.8, 1.2, 1.6, 2.0, 2.4, 3.3, 4.4},
         {1.2, 2.4, 4.4},
         1},
        {"loop fires at most once per frame",
         0.5f,
         true,
         false,
         {5.0, 5.1, 5.5, 20.0},
         {5.0, 5.5, 20.0},
         1},
        {"loop with release fires once and leaves", 1.0f, true, true, {1.0, 2.0, 3.0}, {1.0}, 0},
        {"one shot with release leaves", 0.5f, false, true, {0.25, 0.5, 1.0}, {0.5}, 0},
        {"interval 0 fires on the next check", 0.0f, false, false, {0.0, 0.1}, {0.0}, 1},
    };
    for (const auto& c : cases) {
        RestartClock();
        Timers registry;
        std::vector<double> fires;
        double now = 0;
        // The arguments are the due callback, loop, the time callback run while waiting, and
        // release.
        auto timer = registry.Create([&] { fires.push_back(now); }, c.loop, nullptr, c.release);
        timer->Start(c.interval);
        for (double frame : c.frames) {
            // Set before the check, because the callback running inside FrameAt records this
            // value.
            now = frame;
            FrameAt(frame, registry);
        }
        EXPECT_EQ(fires, c.expectedFires) << c.name;
        EXPECT_EQ(registry.Count(), c.expectedCount) << c.name;
    }
}

TEST_F(TimersTest, NeverStartedTimerOnlyReportsIdleTime) {
    int fired = 0;
    std::vector<float> values;
    timers.Create([&] { ++fired; }, true, [&](float value) { values.push_back(value); }, false);
    FrameAt(1);
    FrameAt(1000);
    EXPECT_EQ(fired, 0);
    ASSERT_EQ(values.size(), 2u);
    for (float value : values) {
        // The lowest finite float is about -3.4028e38, so this bound demands a value at the very
        // bottom of the range.
        EXPECT_LT(value, -3.4e38f);
    }
}

TEST_F(TimersTest, TimeCallbackCountsUpToTheDueTime) {
    std::vector<float> values;
    int fired = 0;
    auto timer = timers.Create([&] { ++fired; }, false,
                               [&](float value) { values.push_back(value); }, false);
    timer->Start(2.0f);
    FrameAt(0.5);
    FrameAt(1.75);
    FrameAt(2.0);  // fires: no time callback on the firing check
    ASSERT_EQ(values.size(), 2u);
    // The reported value is the clock minus the due time: 0.5 - 2 = -1.5 and 1.75 - 2 = -0.25, so
    // it rises towards 0.
    EXPECT_FLOAT_EQ(values[0], -1.5f);
    EXPECT_FLOAT_EQ(values[1], -0.25f);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->IsIdle());
}

TEST_F(TimersTest, StopClearsLoopAndReleaseButKeepsTheTimer) {
    int fired = 0;
    auto timer = timers.Create([&] { ++fired; }, true, nullptr, true);
    timer->Start(1.0f);
    // Drops the pending due time as well as both flags, so the frame at 5 stays quiet and the
    // restarted timer fires once and remains counted.
    timer->Stop();
    FrameAt(5);
    EXPECT_EQ(fired, 0);
    timer->Start(1.0f);  // from 5 s: due at 6 s, no longer looping nor released
    FrameAt(6);
    FrameAt(7);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timers.Count(), 1u);
    timers.Destory(timer);
    EXPECT_EQ(timers.Count(), 0u);
    timers.Destory(timer);  // gone already: nothing
}

TEST_F(TimersTest, TimerCreatedDuringTheWalkIsExaminedInTheSameWalk) {
    std::vector<std::string> trace;
    auto first = timers.Create(
        [&] {
            trace.push_back("first");
            // The new timer is not started, yet its time callback is expected in this same check,
            // so the walk must reach entries appended after it began.
            timers.Create(
                nullptr, false, [&](float) { trace.push_back("new checked"); }, false);
        },
        false, nullptr, false);
    first->Start(0);
    FrameAt(0);
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "new checked"}));
    EXPECT_EQ(timers.Count(), 2u);
}

TEST_F(TimersTest, DestroyingTimersFromACallbackKeepsTheWalkSound) {
    std::vector<std::string> trace;
    // Declared ahead of the callbacks, which read self and later by reference when they fire and
    // not when they are made.
    std::shared_ptr<Timer> self, later, after;
    self = timers.Create(
        [&] {
            trace.push_back("self");
            timers.Destory(self);
            // The walk has not reached later yet, so it must not fire, even though it is due. The
            // timer after it must still get its turn in spite of two removals, and is the one
            // left.
            timers.Destory(later);
        },
        false, nullptr, true);  // released as well: removed once only
    later = timers.Create([&] { trace.push_back("later"); }, false, nullptr, false);
    after = timers.Create([&] { trace.push_back("after"); }, false, nullptr, false);
    for (auto& timer : {self, later, after}) {
        timer->Start(0);
    }
    FrameAt(0);
    EXPECT_EQ(trace, (std::vector<std::string>{"self", "after"}));
    EXPECT_EQ(timers.Count(), 1u);
}

TEST_F(TimersTest, FailingCallbackStopsTheWalkForThisFrame) {
    std::vector<std::string> trace;
    bool fail = true;
    auto thrower = timers.Create(
        [&] {
            trace.push_back("thrower");
            if (fail) {
                throw std::runtime_error("callback failed");
            }
        },
        true, nullptr, false);
    auto next = timers.Create(
        nullptr, false, [&](float) { trace.push_back("next checked"); }, false);
    thrower->Start(1);
    FrameAt(0.5);
    // The clock has already moved to 1 when the exception leaves the check. The timer behind the
    // thrower is not examined in this frame, but both are in the frame at 2.
    ASSERT_THROW(FrameAt(1), std::runtime_error);
    EXPECT_EQ(trace, (std::vector<std::string>{"next checked", "thrower"}));
    fail = false;
    FrameAt(2);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"next checked", "thrower", "thrower", "next checked"}));
    EXPECT_EQ(timers.Count(), 2u);
}

TEST_F(TimersTest, ReleasedTimerWithoutCallbackStays) {
    auto timer = timers.Create(nullptr, false, nullptr, true);
    timer->Start(0);
    FrameAt(0);
    EXPECT_TRUE(timer->IsIdle());
    EXPECT_EQ(timers.Count(), 1u) << "only a called callback asks for removal";
}

// The server time sync shifts the framework clock by whatever offset it learns
// (a device clock days off, or left at 1970); the timers keep their pace on the
// frame clock, and NowTime still advances by each frame's fraction.
TEST_F(TimersTest, SyncedServerOffsetMovesNeitherTimersNorNowTimeSteps) {
    struct Case {
        const char* name;
        std::int64_t offsetSeconds;  // server time minus device time
        TimeUtil::DateTime device;   // the device's clock when the run starts
    };
    constexpr std::int64_t day = 86400;
    const TimeUtil::DateTime y2024(std::chrono::hours(24 * 19800));
    // The offsets reach far enough that the server time of the last case lies 100 days after the
    // epoch y2024 counts from (19800 - 19700).
    const Case cases[] = {
        {"no offset", 0, y2024},
        {"one day", day, y2024},
        {"30 days", 30 * day, y2024},
        {"365 days", 365 * day, y2024},
        {"device clock at 1970", 19700 * day, TimeUtil::TIME1970 + std::chrono::hours(3)},
        {"minus one day", -day, y2024},
        {"minus 30 days", -30 * day, y2024},
        {"server near 1970", -19700 * day, y2024},
    };
    for (const auto& c : cases) {
        RestartClock();
        fakeNow = c.device;
        // The fake clock must be in place before the sync, so that the offset is learned against
        // this case's device time.
        TimeUtil::SetClockSource(&FakeClock);
        TimeUtil::SyncToServerTime(TimeUtil::DateTimeToTick(c.device) + c.offsetSeconds);
        Timers registry;
        int fired = 0;
        auto timer = registry.Create([&] { ++fired; }, true, nullptr, false);
        timer->Start(0.1f);
        // Read after the sync, so the offset is in both readings and cancels out of the
        // difference.
        double startTime = TimeUtil::NowTime();
        for (int frame = 1; frame <= 600; ++frame) {
            // Worked out from the frame number instead of added up, so the cast's truncation does
            // not build up over 600 frames.
            fakeNow = c.device + std::chrono::duration_cast<TimeUtil::TimeSpan>(
                                     std::chrono::duration<double>(frame / 60.0));
            player->Step(1.0f / 60.0f);
            registry.Update();
        }
        // Six frames of 1/60 s make one interval of 0.1 s, so 600 frames give about 600 / 6 = 100
        // fires.
        EXPECT_NEAR(fired, 100, 1) << c.name;
        EXPECT_NEAR(TimeUtil::NowTime() - startTime, 10.0, 0.001) << c.name;
        // The fake source goes first; a sync to the device's own time then leaves next to no
        // offset for what runs later. The checks above use EXPECT, so this still runs when one of
        // them fails.
        TimeUtil::SetClockSource(nullptr);
        TimeUtil::SyncToServerTime(TimeUtil::DateTimeToTick(TimeUtil::DeviceNow()));
    }
}
