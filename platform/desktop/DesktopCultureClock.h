#pragma once
// The computer's local time and the culture its environment names (LC_ALL, LC_TIME, LANG), read
// once when made.
#include "platform/CultureClock.h"
#include "platform/CultureDateTime.h"

namespace platform {

class DesktopCultureClock final : public CultureClock {
public:
    DesktopCultureClock() : culture(CultureFromEnvironment()) {}
    explicit DesktopCultureClock(DateTimeCulture culture) : culture(std::move(culture)) {}

    LocalTime Now() const override;
    std::string FormatGeneral(LocalTime moment) const override { return FormatGeneralDateTime(culture, moment); }
    std::optional<LocalTime> ParseGeneral(std::string_view text) const override {
        return ParseGeneralDateTime(culture, text);
    }

private:
    DateTimeCulture culture;
};

}  // namespace platform
