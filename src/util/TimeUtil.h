#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The framework clock: device time shifted by the offset to the server learnt at
// the last sync, game days that start at 19:00 UTC, and unit conversions. Any
// thread (the sync offset is atomic); SetTimeScale belongs to the main thread.
namespace Vorn {

class TimeUtil {
public:
    // A span and an instant; instants carry no zone, and formatting shows them in
    // the device's local time.
    using TimeSpan = std::chrono::system_clock::duration;
    using DateTime = std::chrono::system_clock::time_point;
    // Where the device's current time comes from (tests install a clock they drive).
    using ClockSource = DateTime (*)();

    static constexpr std::int64_t TickToSecond = 10000000;
    static constexpr std::int32_t DaySpan = 86400;
    static constexpr std::int32_t DayTimeCount = 86400;
    static constexpr std::int32_t HourTimeCount = 3600;
    static constexpr std::int32_t MinuteTimeCount = 60;
    static constexpr DateTime TIME1970{};
    // Game days begin at midnight of the zone five hours west of UTC.
    static constexpr TimeSpan m_DayOffest = std::chrono::hours(-5);

    static void SyncToServerTime(std::int64_t timeToSync);
    // Unix seconds of the server-adjusted current time.
    static std::int64_t Now();
    // Unix seconds of the server-adjusted current time with their fraction: a
    // double keeps sub-millisecond steps for any date (a float of Unix seconds
    // resolves only steps of minutes).
    static double NowTime();
    static std::int64_t GetTimeStarted();

    static DateTime TickToDateTime(std::int64_t t);
    static std::int64_t DateTimeToTick(DateTime date);
    static std::string GetCurrentTime();
    // `formate` is a custom date format: yyyy, M, MM, MMM, d, dddd, HH, hh, mm, ss,
    // f..., tt, quoted literals and backslash escapes (invariant-culture names).
    static std::string GetCurrentTime(std::string_view formate);
    static std::string FormatDateTime(DateTime date, std::string_view formate);

    static std::int64_t Tick2MS(std::int64_t tick) { return tick / 10000; }
    static std::int64_t MS2Tick(std::int64_t MS) { return MS * 10000; }
    static float MS2S(std::int64_t MS) { return static_cast<float>(MS) / 1000.0f; }
    static std::int64_t S2MS(float S) { return static_cast<std::int64_t>(S * 1000.0f); }
    static TimeSpan TickToTimeSpan(std::int64_t t);
    static std::int64_t TimeSpanToTick(TimeSpan time);

    static DateTime GetNextDay();
    static std::int64_t GetNextDayInt();
    static bool IsSameDay(DateTime v1, DateTime v2);
    static bool IsSameDay(std::int32_t v1, std::int32_t v2);
    static bool IsSameDay(std::int32_t v1);
    static bool IsSameDay(DateTime v1);

    // Sets the engine's time scale and a physics step of one frame at the target
    // frame rate, scaled. The step is left alone when it would not be positive
    // (no target frame rate, or a scale of 0 that pauses the game).
    static void SetTimeScale(float timeScale);

    // The device's current time, from the installed clock source.
    static DateTime DeviceNow();
    // Installs a clock source (null: the system clock).
    static void SetClockSource(ClockSource source);

private:
    static inline std::atomic<std::int64_t> m_StartupTime{0};
    static inline std::atomic<TimeSpan::rep> m_TimeOffestToServer{0};
    static inline std::atomic<ClockSource> _clockSource{nullptr};
};

}  // namespace Vorn
