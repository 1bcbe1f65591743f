/*
 * Checks unit conversions, game-day limits, server synchronization and date formatting against a
 * clock that the tests set. TimeUtil reads the time through a replaceable source and adds the
 * offset learned at the last sync, so tests move `fakeNow` and then compare. Clock source, offset
 * and time zone belong to the whole process; the fixture sets them up before each test and puts
 * them back afterwards.
 */
#include "util/TimeUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using Vorn::TimeUtil;
using namespace std::chrono;

namespace {

// Lives outside the fixture because the clock source is a plain function, which has no access to a
// test's members.
TimeUtil::DateTime fakeNow;
TimeUtil::DateTime FakeClock() {
    return fakeNow;
}

// Builds the time from calendar parts in UTC, so the device zone has no influence on it.
TimeUtil::DateTime Utc(int y, unsigned m, unsigned d, int h, int min, int s = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours(h) + minutes(min) + seconds(s);
}

// Drives TimeUtil from a clock the test sets, with no server offset, and puts
// the system clock and the device zone back afterwards.
class TimeUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = Utc(2024, 3, 5, 10, 0);
        // The source must be replaced before the sync, which measures the offset against the
        // current clock; equal times make it zero.
        TimeUtil::SetClockSource(&FakeClock);
        TimeUtil::SyncToServerTime(TimeUtil::DateTimeToTick(fakeNow));
        const char* zone = std::getenv("TZ");
        // Copied into a string because a later setenv may invalidate the pointer from getenv. An
        // empty optional records that TZ was not set at all, which is not the same as set to an
        // empty value.
        _savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    }
    void TearDown() override {
        if (_savedZone) {
            setenv("TZ", _savedZone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        // The source goes back first, so that the sync measures the device's own time against
        // itself and clears the offset.
        TimeUtil::SetClockSource(nullptr);
        TimeUtil::SyncToServerTime(TimeUtil::DateTimeToTick(TimeUtil::DeviceNow()));
    }
    static void SetZone(const char* zone) {
        setenv("TZ", zone, 1);
        // Makes the C library read the changed variable.
        tzset();
    }

private:
    std::optional<std::string> _savedZone;
};

}  // namespace

// "Tick" has two scales here. Tick2MS and MS2Tick use 10,000 ticks per millisecond, so 123456789
// gives 12345 and drops the rest; the time span and date conversions count whole seconds.
// Fractions are cut toward zero, so half a second before 1970 gives 0 and not -1.
TEST_F(TimeUtilTest, UnitConversions) {
    EXPECT_EQ(TimeUtil::Tick2MS(123456789), 12345);
    EXPECT_EQ(TimeUtil::MS2Tick(12345), 123450000);
    EXPECT_FLOAT_EQ(TimeUtil::MS2S(1500), 1.5f);
    EXPECT_EQ(TimeUtil::S2MS(1.2345f), 1234);
    EXPECT_EQ(TimeUtil::S2MS(-0.0019f), -1) << "truncates toward zero";
    EXPECT_EQ(TimeUtil::TickToTimeSpan(90), minutes(1) + seconds(30));
    EXPECT_EQ(TimeUtil::TimeSpanToTick(milliseconds(-1500)), -1);
    EXPECT_EQ(TimeUtil::TickToDateTime(0), TimeUtil::TIME1970);
    EXPECT_EQ(TimeUtil::DateTimeToTick(Utc(2024, 3, 5, 10, 0) + milliseconds(999)), 1709632800);
    EXPECT_EQ(TimeUtil::DateTimeToTick(TimeUtil::TickToDateTime(-86400)), -86400);
    EXPECT_EQ(TimeUtil::DateTimeToTick(TimeUtil::TIME1970 - milliseconds(500)), 0)
        << "truncates toward zero";
}

// Two times share a game day when their dates agree after adding five hours. 5 March 19:01 and 6
// March 18:59 both land on 6 March, while 5 March 18:59 stays on the 5th.
TEST_F(TimeUtilTest, GameDaysStartAtNineteenUtc) {
    struct Case {
        const char* name;
        TimeUtil::DateTime a;
        TimeUtil::DateTime b;
        bool same;
    };
    const Case cases[] = {
        {"18:59 and 19:01 of one date", Utc(2024, 3, 5, 18, 59), Utc(2024, 3, 5, 19, 1), false},
        {"19:01 and 18:59 of the next date", Utc(2024, 3, 5, 19, 1), Utc(2024, 3, 6, 18, 59), true},
        {"19:00 opens the day", Utc(2024, 3, 5, 19, 0), Utc(2024, 3, 6, 0, 0), true},
        {"00:00 and 18:59", Utc(2024, 3, 5, 0, 0), Utc(2024, 3, 5, 18, 59, 59), true},
        {"a day apart", Utc(2024, 3, 5, 12, 0), Utc(2024, 3, 6, 12, 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeUtil::IsSameDay(c.a, c.b), c.same) << c.name;
        // The casts select the overload for 32-bit Unix seconds, which must agree with the one for
        // dates.
        auto a = static_cast<std::int32_t>(TimeUtil::DateTimeToTick(c.a));
        auto b = static_cast<std::int32_t>(TimeUtil::DateTimeToTick(c.b));
        EXPECT_EQ(TimeUtil::IsSameDay(a, b), c.same) << c.name << " (Unix seconds)";
    }
    // With one argument the comparison is with the current time. The game day now runs from 5
    // March 19:00 to 6 March 19:00, so 18:00 on the 5th falls before it.
    fakeNow = Utc(2024, 3, 5, 20, 0);
    EXPECT_TRUE(TimeUtil::IsSameDay(Utc(2024, 3, 6, 18, 0)));
    EXPECT_FALSE(TimeUtil::IsSameDay(
        static_cast<std::int32_t>(TimeUtil::DateTimeToTick(Utc(2024, 3, 5, 18, 0)))));
}

// The result lies strictly after now: at exactly 19:00 it is the following day's 19:00. The last
// case carries over into a new year.
TEST_F(TimeUtilTest, NextDayIsTheNextNineteenUtc) {
    struct Case {
        TimeUtil::DateTime now;
        TimeUtil::DateTime expected;
    };
    const Case cases[] = {
        {Utc(2024, 3, 5, 10, 0), Utc(2024, 3, 5, 19, 0)},
        {Utc(2024, 3, 5, 18, 59, 59), Utc(2024, 3, 5, 19, 0)},
        {Utc(2024, 3, 5, 19, 0), Utc(2024, 3, 6, 19, 0)},
        {Utc(2024, 12, 31, 23, 0), Utc(2025, 1, 1, 19, 0)},
    };
    for (const auto& c : cases) {
        fakeNow = c.now;
        EXPECT_EQ(TimeUtil::GetNextDay(), c.expected) << TimeUtil::DateTimeToTick(c.now);
        EXPECT_EQ(TimeUtil::GetNextDayInt(), TimeUtil::DateTimeToTick(c.expected));
    }
}

TEST_F(TimeUtilTest, SyncShiftsNowAndCountsSecondsSince) {
    fakeNow = Utc(2024, 3, 5, 10, 0);
    const std::int64_t server =
        TimeUtil::DateTimeToTick(Utc(2024, 3, 5, 10, 7, 30));  // device is 450 s late
    TimeUtil::SyncToServerTime(server);
    EXPECT_EQ(TimeUtil::Now(), server);
    EXPECT_EQ(TimeUtil::GetTimeStarted(), 0);
    // Both values drop the 0.6 of a second, so 42.6 seconds count as 42.
    fakeNow += seconds(42) + milliseconds(600);
    EXPECT_EQ(TimeUtil::Now(), server + 42);
    EXPECT_EQ(TimeUtil::GetTimeStarted(), 42);
}

TEST_F(TimeUtilTest, NowTimeResolvesFractionsOfASecond) {
    double start = TimeUtil::NowTime();
    EXPECT_DOUBLE_EQ(start, static_cast<double>(TimeUtil::Now())) << "Unix seconds";
    fakeNow += milliseconds(250);
    EXPECT_NEAR(TimeUtil::NowTime() - start, 0.25, 1e-6);
    // Thirty hours cross midnight, so a clock that kept only the time of day would fail here.
    fakeNow += hours(30);
    EXPECT_NEAR(TimeUtil::NowTime() - start, 30 * 3600 + 0.25, 1e-6);
    // A sync moves the clock by the offset it learns, as Now moves.
    TimeUtil::SyncToServerTime(TimeUtil::DateTimeToTick(fakeNow) + 10);
    // The quarter second is gone because the server time is in whole seconds: the sync learns an
    // offset of 9.75, and 0.25 + 9.75 makes 10.
    EXPECT_NEAR(TimeUtil::NowTime() - start, 30 * 3600 + 10, 1e-6);
    EXPECT_EQ(static_cast<std::int64_t>(TimeUtil::NowTime()), TimeUtil::Now());
}

TEST_F(TimeUtilTest, FormatsInTheDeviceZone) {
    SetZone("UTC0");
    fakeNow = Utc(2024, 3, 5, 7, 8, 9) + milliseconds(45);
    EXPECT_EQ(TimeUtil::GetCurrentTime(), "2024-3-5 Tuesday 07:08:09");
    struct Case {
        const char* format;
        const char* expected;
    };
    // Single letters print without padding and doubled ones with it. Quoted text and a character
    // after a backslash are copied as they stand, so the "d" in 'day' is not replaced.
    const Case cases[] = {
        {"yyyy/MM/dd HH:mm:ss.fff", "2024/03/05 07:08:09.045"},
        {"yy-M-d h:m:s tt", "24-3-5 7:8:9 AM"},
        {"ddd, d MMM yyyy", "Tue, 5 Mar 2024"},
        {"dddd d MMMM", "Tuesday 5 March"},
        {"'day' d \\d \"H\"", "day 5 d H"},
        {"HH:mm:ss.FFF", "07:08:09.045"},
        {"zzz", "+00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeUtil::GetCurrentTime(c.format), c.expected) << c.format;
    }
    // In a POSIX TZ string the number is what must be added to local time to reach UTC, so east is
    // negative. 20:00 UTC becomes 04:00 on the next date.
    SetZone("XYZ-8");  // eight hours east of UTC
    EXPECT_EQ(TimeUtil::FormatDateTime(
                  TimeUtil::TickToDateTime(TimeUtil::DateTimeToTick(Utc(2024, 3, 5, 20, 0))),
                  "yyyy-MM-dd HH:mm zzz"),
              "2024-03-06 04:00 +08:00");
}
