#pragma once
// The machine's local time (the C library's time zone) and a culture: the one its environment names
// (LC_ALL, LC_TIME, LANG), read once when made, or one the platform hands in (a phone's locale).
#include "platform/CultureClock.h"
#include "platform/CultureDateTime.h"

namespace platform {

class LocalCultureClock final : public CultureClock {
public:
    LocalCultureClock() : culture(CultureFromEnvironment()) {}
    explicit LocalCultureClock(DateTimeCulture culture) : culture(std::move(culture)) {}

    LocalTime Now() const override;
    std::string FormatGeneral(LocalTime moment) const override { return FormatGeneralDateTime(culture, moment); }
    std::optional<LocalTime> ParseGeneral(std::string_view text) const override {
        return ParseGeneralDateTime(culture, text);
    }

private:
    DateTimeCulture culture;
};

}  // namespace platform
