/*
 * Reads the device clock and derives server-adjusted seconds, game-day boundaries and formatted
 * text from it. A sync stores the distance between server and device, which the server-adjusted
 * readings add to each new device reading; until the first sync that distance is 0. Formatted
 * current time, the next day start and the comparisons with today use the device clock without
 * that distance. Despite their names, the tick conversions work in whole Unix seconds.
 */
#include "util/TimeUtil.h"

#include <ctime>

#include "engine/Application.h"
#include "engine/Time.h"

namespace Vorn {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

// Indexed by tm_wday, which counts from Sunday as 0, so the order must stay.
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// The width is a minimum and leaves out the sign: 7 at width 2 gives "07", -7 gives "-07", and 123
// stays "123".
std::string Padded(long long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

// How often the character at `i` repeats from there on.
int RunLength(std::string_view format, std::size_t i) {
    // For an index inside the text the result is at least 1, which keeps the formatting loop
    // moving forward.
    std::size_t end = i;
    while (end < format.size() && format[end] == format[i]) {
        ++end;
    }
    return static_cast<int>(end - i);
}

}  // namespace

TimeUtil::DateTime TimeUtil::DeviceNow() {
    // Loaded once, so a source replaced by null on another thread cannot slip in between the test
    // and the call.
    ClockSource source = _clockSource.load();
    return source ? source() : std::chrono::system_clock::now();
}

void TimeUtil::SetClockSource(ClockSource source) {
    _clockSource.store(source);
}

// Stores server minus device time. If the device reads 1000 s and the server says 1060, the offset
// is 60 s, and at device time 1010 Now returns 1070.
void TimeUtil::SyncToServerTime(std::int64_t timeToSync) {
    m_StartupTime.store(timeToSync);
    m_TimeOffestToServer.store((TickToDateTime(timeToSync) - DeviceNow()).count());
}

std::int64_t TimeUtil::Now() {
    return DateTimeToTick(DeviceNow() + TimeSpan(m_TimeOffestToServer.load()));
}

double TimeUtil::NowTime() {
    // The sum is taken in whole clock ticks; only the result becomes a double.
    TimeSpan serverNow = DeviceNow().time_since_epoch() + TimeSpan(m_TimeOffestToServer.load());
    return std::chrono::duration<double>(serverNow).count();
}

// Seconds since the last sync, as each sync resets the starting point. It needs a sync first: with
// the initial 0 it returns the full Unix time.
std::int64_t TimeUtil::GetTimeStarted() {
    return Now() - m_StartupTime.load();
}

TimeUtil::DateTime TimeUtil::TickToDateTime(std::int64_t t) {
    return TIME1970 + seconds(t);
}

std::int64_t TimeUtil::DateTimeToTick(DateTime date) {
    // The cast drops the fraction towards zero, so 12.9 s becomes 12.
    return duration_cast<seconds>(date - TIME1970).count();
}

std::string TimeUtil::GetCurrentTime() {
    return GetCurrentTime("yyyy-M-d dddd HH:mm:ss");
}

std::string TimeUtil::GetCurrentTime(std::string_view formate) {
    return FormatDateTime(DeviceNow(), formate);
}

// Walks the format in runs of one repeated character, and the run's length picks the variant. For
// 5 March 2024, "yyyy-M-d" gives "2024-3-5" and "yy-MM-dd" gives "24-03-05".
std::string TimeUtil::FormatDateTime(DateTime date, std::string_view formate) {
    auto sinceEpoch = date.time_since_epoch();
    // Rounding down keeps the fraction from going negative before 1970: -0.25 s splits into -1
    // whole second and 0.75.
    auto wholeSeconds = std::chrono::floor<seconds>(sinceEpoch);
    auto fraction = duration_cast<std::chrono::nanoseconds>(sinceEpoch - wholeSeconds).count();
    std::time_t unixSeconds = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local{};
    // Fills a struct owned by this call rather than a shared static one, so threads can format at
    // the same time.
    localtime_r(&unixSeconds, &local);

    std::string out;
    for (std::size_t i = 0; i < formate.size();) {
        char c = formate[i];
        int n = RunLength(formate, i);
        switch (c) {
            case 'y': {
                int year = local.tm_year + 1900;
                out += n <= 2 ? Padded(year % 100, n) : Padded(year, n);
                break;
            }
            case 'M':
                // tm_mon starts at 0, so the number needs the 1 while the name table is indexed
                // directly. Three letters cut the name to "Mar"; four or more give it in full.
                out += n <= 2 ? Padded(local.tm_mon + 1, n)
                              : std::string(kMonthNames[local.tm_mon])
                                    .substr(0, n == 3 ? 3 : std::string::npos);
                break;
            case 'd':
                out += n <= 2 ? Padded(local.tm_mday, n)
                              : std::string(kDayNames[local.tm_wday])
                                    .substr(0, n == 3 ? 3 : std::string::npos);
                break;
            case 'H':
                out += Padded(local.tm_hour, n >= 2 ? 2 : 1);
                break;
            case 'h': {
                int hour = local.tm_hour % 12;
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                out += Padded(hour == 0 ? 12 : hour, n >= 2 ? 2 : 1);
                break;
            }
            case 'm':
                out += Padded(local.tm_min, n >= 2 ? 2 : 1);
                break;
            case 's':
                out += Padded(local.tm_sec, n >= 2 ? 2 : 1);
                break;
            case 'f':
            case 'F': {
                int digits = n > 7 ? 7 : n;
                // Padding to nine digits keeps the leading zeros: 5 ms is 5000000 ns, padded to
                // "005000000", so "fff" gives "005". Digits are cut off, not rounded, and a run
                // yields at most seven.
                std::string text = Padded(fraction, 9).substr(0, static_cast<std::size_t>(digits));
                if (c == 'F') {
                    // 'F' drops trailing zeros: 120 ms under "FFF" gives "12", and a whole second
                    // gives nothing.
                    while (!text.empty() && text.back() == '0') {
                        text.pop_back();
                    }
                }
                out += text;
                break;
            }
            case 't':
                out += std::string(local.tm_hour < 12 ? "AM" : "PM").substr(0, n == 1 ? 1 : 2);
                break;
            case 'z': {
                long offset = local.tm_gmtoff;
                char sign = offset < 0 ? '-' : '+';
                // The sign comes off before the division, so hours and minutes are both positive.
                // An offset of -12600 s prints "-3", "-03" or "-03:30" for one, two or three
                // letters.
                offset = offset < 0 ? -offset : offset;
                out += sign;
                out += Padded(offset / 3600, n == 1 ? 1 : 2);
                if (n >= 3) {
                    out += ':' + Padded((offset % 3600) / 60, 2);
                }
                break;
            }
            case '\'':
            case '"': {
                // Quoted literal; an unclosed quote runs to the end.
                std::size_t close = formate.find(c, i + 1);
                std::size_t stop = close == std::string_view::npos ? formate.size() : close;
                out.append(formate.substr(i + 1, stop - i - 1));
                // Moves past the closing quote itself instead of by run length, because two
                // adjacent quotes are an empty literal and not one run.
                i = close == std::string_view::npos ? formate.size() : close + 1;
                continue;
            }
            case '\\':
                // The next character is copied as it stands, even a format letter; a backslash at
                // the very end adds nothing.
                if (i + 1 < formate.size()) {
                    out += formate[i + 1];
                }
                i += 2;
                continue;
            case '%':
                // Prints nothing itself, so "%d" gives the same day number as "d".
                i += 1;
                continue;
            default:
                out.append(static_cast<std::size_t>(n), c);
                break;
        }
        i += static_cast<std::size_t>(n);
    }
    return out;
}

TimeUtil::TimeSpan TimeUtil::TickToTimeSpan(std::int64_t t) {
    return seconds(t);
}

std::int64_t TimeUtil::TimeSpanToTick(TimeSpan time) {
    return duration_cast<seconds>(time).count();
}

TimeUtil::DateTime TimeUtil::GetNextDay() {
    // Subtracting the negative offset adds five hours, which puts the 19:00 UTC day start on
    // midnight, where floor can cut. At 18:30 UTC on the 10th this yields the 10th, and the next
    // start is 19:00 that evening; at exactly 19:00 it is 19:00 on the 11th.
    auto dayStart = std::chrono::floor<std::chrono::days>(DeviceNow() - m_DayOffest);
    return dayStart + std::chrono::days(1) + m_DayOffest;
}

std::int64_t TimeUtil::GetNextDayInt() {
    return DateTimeToTick(GetNextDay());
}

// Shifts both instants as GetNextDay does, so 18:59 and 19:00 UTC on one date are different days.
bool TimeUtil::IsSameDay(DateTime v1, DateTime v2) {
    return std::chrono::floor<std::chrono::days>(v1 - m_DayOffest) ==
           std::chrono::floor<std::chrono::days>(v2 - m_DayOffest);
}

bool TimeUtil::IsSameDay(std::int32_t v1, std::int32_t v2) {
    return IsSameDay(TickToDateTime(v1), TickToDateTime(v2));
}

bool TimeUtil::IsSameDay(std::int32_t v1) {
    return IsSameDay(TickToDateTime(v1), DeviceNow());
}

bool TimeUtil::IsSameDay(DateTime v1) {
    return IsSameDay(v1, DeviceNow());
}

void TimeUtil::SetTimeScale(float timeScale) {
    Engine::Time::SetTimeScale(timeScale);
    int frameRate = Engine::Application::targetFrameRate();
    if (frameRate > 0 && timeScale > 0) {
        // At 60 frames per second and a scale of 0.5 the step is 1/60 * 0.5, about 0.0083 s.
        Engine::Time::SetFixedDeltaTime((1.0f / static_cast<float>(frameRate)) * timeScale);
    }
}

}  // namespace Vorn
