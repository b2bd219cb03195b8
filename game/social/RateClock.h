#pragma once
// The rate prompt's clock: whole days between two wall-clock moments, rounded to the nearest
// whole number with halves away from zero (2.5 is 3, 2.49 is 2, -0.5 is -1).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CultureClock.h"

namespace game {

// The span from `from` to `to` in days, with fraction; negative when `to` comes first.
double DaysBetween(platform::LocalTime from, platform::LocalTime to);
// The whole number a day count is written as with no decimal digits; beyond the 32-bit range it
// stops at the range's end, and a count that is no number is 0.
std::int32_t RoundDays(double days);

// The stored form of a moment, the same in every culture: ISO 8601 to the second,
// "2024-03-10T09:00:00". A moment outside the years 0 to 9999 is written as the nearer end of them,
// so that every text written reads back.
std::string FormatIso8601(platform::LocalTime moment);
// Nothing unless the text is exactly that form with a real date and time, or the form of a year
// past four digits or before 0 that earlier builds wrote ("12000-01-01T00:00:00").
std::optional<platform::LocalTime> ParseIso8601(std::string_view text);

}  // namespace game
