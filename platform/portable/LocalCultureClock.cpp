#include "platform/portable/LocalCultureClock.h"

#include <ctime>

namespace platform {

LocalTime LocalCultureClock::Now() const {
    using namespace std::chrono;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    // A leap second (tm_sec 60) counts as the last second of its minute.
    return local_days{date} + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec > 59 ? 59 : local.tm_sec};
}

}  // namespace platform
