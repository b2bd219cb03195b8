#pragma once
// How a few cultures write a moment in the general date-and-time form, and reading it back. A
// pattern uses d/dd (day), M/MM (month), yyyy, H/HH (0-23), h/hh (1-12), mm, ss and tt (AM/PM);
// anything else is literal. Reading takes one or two digits for every two-letter field and four
// for the year, the exact literals, and rejects impossible dates.
#include <optional>
#include <string>
#include <string_view>

#include "platform/CultureClock.h"

namespace platform {

struct DateTimeCulture {
    std::string name;     // "en-US"; empty for the invariant culture
    std::string pattern;  // "M/d/yyyy h:mm:ss tt"
};

// The culture of a name as the system gives it ("de_DE.UTF-8", "pt-BR", "fr"); an unknown
// language, "C" and "POSIX" give the invariant culture.
DateTimeCulture CultureByName(std::string_view systemName);
// The system's culture on the desktop: LC_ALL, then LC_TIME, then LANG.
DateTimeCulture CultureFromEnvironment();

std::string FormatGeneralDateTime(const DateTimeCulture& culture, LocalTime moment);
std::optional<LocalTime> ParseGeneralDateTime(const DateTimeCulture& culture, std::string_view text);

}  // namespace platform
