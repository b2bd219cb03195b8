/*
 * Does the date arithmetic and the text form of local clock times. Differences are taken in
 * seconds and turned into fractional days, which RoundDays brings to a 32-bit count. FormatIso8601
 * and ParseIso8601 are a pair: what the first writes the second reads back to the same second,
 * while the parser also takes some years the writer no longer produces. The functions keep no
 * state between calls.
 */
#include "game/social/RateClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace game {

// Negative when to lies before from; 36 hours give 129600 / 86400 = 1.5.
double DaysBetween(platform::LocalTime from, platform::LocalTime to) {
    return static_cast<double>((to - from).count()) / 86400.0;
}

// Halves round away from zero: 1.5 gives 2 and -1.5 gives -2.
std::int32_t RoundDays(double days) {
    // NaN is caught first: it would fail both range tests below and reach a cast that is undefined
    // for it.
    if (std::isnan(days)) return 0;
    const double rounded = std::round(days);
    // Converting a double outside the integer's range is undefined, so both ends are capped before
    // the cast.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

namespace {
// What four year digits can write: a clock outside it is stored at the nearer end.
const platform::LocalTime EarliestWritten = std::chrono::local_days{std::chrono::year{0} / 1 / 1};
// 86399 seconds after midnight is 23:59:59, the last second of that day.
const platform::LocalTime LatestWritten =
    std::chrono::local_days{std::chrono::year{9999} / 12 / 31} + std::chrono::seconds{86399};
}  // namespace

std::string FormatIso8601(platform::LocalTime moment) {
    using namespace std::chrono;
    moment = std::clamp(moment, EarliestWritten, LatestWritten);
    // floor rounds down before 1970 too: one second before the epoch falls on 1969-12-31 with
    // 86399 seconds left over, where truncation would give a negative time of day.
    const local_days day = floor<days>(moment);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{moment - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return text;
}

std::optional<platform::LocalTime> ParseIso8601(std::string_view text) {
    using namespace std::chrono;
    // "YYYY-MM-DDTHH:MM:SS": digits everywhere but the five separators. Before years were kept to
    // four digits a clock far off was written with more, or with a minus ("12000-...", "-001-..."),
    // as printf's %04d gives them: those are read back too.
    const bool negative = text.starts_with('-');
    // The search starts after a leading minus, so the sign isn't taken for the separator. Six
    // characters are enough for a sign and five digits, and keep the number below far from int
    // overflow.
    const size_t yearEnd = text.find('-', negative ? 1 : 0);
    if (yearEnd == std::string_view::npos || yearEnd > 6) return std::nullopt;
    constexpr std::string_view shape = "-dd-ddTdd:dd:dd";
    const std::string_view rest = text.substr(yearEnd);
    if (rest.size() != shape.size()) return std::nullopt;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = negative ? 1 : 0; i < yearEnd; ++i)
        if (!digit(text[i])) return std::nullopt;
    // Once this passes, the fixed offsets 1, 4, 7, 10 and 13 are known to hold two digits each.
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !digit(rest[i]) : rest[i] != shape[i]) return std::nullopt;
    auto number = [](std::string_view digits) {
        int n = 0;
        for (char c : digits) n = n * 10 + (c - '0');
        return n;
    };
    const int y = (negative ? -1 : 1) * number(text.substr(negative ? 1 : 0, yearEnd - (negative ? 1 : 0)));
    // The year must look exactly as %04d prints it: "-001" is accepted, "02024" and "-000" are
    // not. The range test comes before year{y}, which can't hold values beyond its limits.
    char written[16];
    std::snprintf(written, sizeof written, "%04d", y);
    if (text.substr(0, yearEnd) != written || y < static_cast<int>(year::min()) || y > static_cast<int>(year::max()))
        return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(number(rest.substr(1, 2)))},
                             day{static_cast<unsigned>(number(rest.substr(4, 2)))}};
    const int h = number(rest.substr(7, 2)), m = number(rest.substr(10, 2)), s = number(rest.substr(13, 2));
    // ok() refuses days the calendar lacks, such as 2023-02-29; a leap second written as 60 is
    // refused as well.
    if (!ymd.ok() || h > 23 || m > 59 || s > 59) return std::nullopt;
    return local_days{ymd} + hours{h} + minutes{m} + seconds{s};
}

}  // namespace game
