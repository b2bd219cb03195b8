#pragma once
// The rate prompt's clock: whole days between two wall-clock moments, rounded to the nearest
// whole number with halves away from zero (2.5 is 3, 2.49 is 2, -0.5 is -1).
#include <cstdint>

#include "platform/CultureClock.h"

namespace game {

// The span from `from` to `to` in days, with fraction; negative when `to` comes first.
double DaysBetween(platform::LocalTime from, platform::LocalTime to);
// The whole number a day count is written as with no decimal digits; beyond the 32-bit range it
// stops at the range's end, and a count that is no number is 0.
std::int32_t RoundDays(double days);

}  // namespace game
