#pragma once
// The local date and time and how the current culture writes them: the general form (short date,
// then long time, "6/15/2009 1:45:30 PM" in American English) and its reverse. The culture is the
// system's, and it may differ from one run to the next, so a text written in one run may not
// parse in another.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A wall-clock moment with no time zone, to the second.
using LocalTime = std::chrono::local_seconds;

class CultureClock {
public:
    virtual ~CultureClock() = default;
    virtual LocalTime Now() const = 0;
    virtual std::string FormatGeneral(LocalTime moment) const = 0;
    // Nothing when the text isn't a date and time as the current culture writes them.
    virtual std::optional<LocalTime> ParseGeneral(std::string_view text) const = 0;
};

}  // namespace platform
