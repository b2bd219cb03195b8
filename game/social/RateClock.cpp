#include "game/social/RateClock.h"

#include <cmath>
#include <limits>

namespace game {

double DaysBetween(platform::LocalTime from, platform::LocalTime to) {
    return static_cast<double>((to - from).count()) / 86400.0;
}

std::int32_t RoundDays(double days) {
    if (std::isnan(days)) return 0;
    const double rounded = std::round(days);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

}  // namespace game
