/*
 * Picks a date-and-time pattern for a system locale name, and writes or reads moments by that
 * pattern. CultureByName gives the pattern; FormatGeneralDateTime and ParseGeneralDateTime both
 * cut it up with NextToken, so they agree on field order and literals. Reading is looser than
 * writing: it takes one digit where writing pads to two, ignores blanks around the text and
 * accepts AM/PM in either case.
 */
#include "platform/CultureDateTime.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

// In ByLanguage the pattern member holds a culture name instead, which must be in Known; otherwise
// the lookup ends at the invariant pattern.
struct KnownCulture {
    const char* name;
    const char* pattern;
};
// The general form is the culture's short date pattern, a blank and its long time pattern.
constexpr std::array<KnownCulture, 11> Known{{
    {"en-US", "M/d/yyyy h:mm:ss tt"},
    {"en-GB", "dd/MM/yyyy HH:mm:ss"},
    {"de-DE", "dd.MM.yyyy HH:mm:ss"},
    {"es-ES", "dd/MM/yyyy H:mm:ss"},
    {"fr-FR", "dd/MM/yyyy HH:mm:ss"},
    {"it-IT", "dd/MM/yyyy HH:mm:ss"},
    {"pt-BR", "dd/MM/yyyy HH:mm:ss"},
    {"pt-PT", "dd/MM/yyyy HH:mm:ss"},
    {"ru-RU", "dd.MM.yyyy H:mm:ss"},
    {"tr-TR", "d.MM.yyyy HH:mm:ss"},
    {"en-AU", "d/MM/yyyy h:mm:ss tt"},
}};
constexpr const char* InvariantPattern = "MM/dd/yyyy HH:mm:ss";

// The language's usual culture when the region is unknown.
constexpr std::array<KnownCulture, 8> ByLanguage{{
    {"en", "en-US"}, {"de", "de-DE"}, {"es", "es-ES"}, {"fr", "fr-FR"},
    {"it", "it-IT"}, {"pt", "pt-BR"}, {"ru", "ru-RU"}, {"tr", "tr-TR"},
}};

struct Token {
    char letter = 0;  // 0: a literal
    int count = 0;
    char literal = 0;
};

// The next token of a pattern at `i`; advances `i`.
Token NextToken(std::string_view pattern, size_t& i) {
    // The caller keeps i below pattern.size(); it isn't tested here.
    const char c = pattern[i];
    if (c == 'd' || c == 'M' || c == 'y' || c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 't') {
        // A run of one letter is one token: "yyyy" gives letter 'y' with count 4 and moves i on by
        // 4.
        size_t j = i;
        while (j < pattern.size() && pattern[j] == c) ++j;
        Token t{c, static_cast<int>(j - i), 0};
        i = j;
        return t;
    }
    ++i;
    return {0, 0, c};
}

// Pads but never cuts: 7 at width 2 gives "07", 12 at width 1 stays "12".
std::string Padded(int value, int width) {
    std::string digits = std::to_string(value);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
    return digits;
}

// Stops after maxDigits and leaves the rest to the next token: for a day, "123/" reads 12, and the
// literal '/' then fails on '3'. On failure `out` is untouched but `at` may have moved, so the
// caller has to give up.
bool ReadDigits(std::string_view text, size_t& at, int minDigits, int maxDigits, int& out) {
    int n = 0, value = 0;
    while (at < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++n;
    }
    if (n < minDigits) return false;
    out = value;
    return true;
}

}  // namespace

DateTimeCulture CultureByName(std::string_view systemName) {
    // "de_DE.UTF-8@euro" -> "de-DE"
    std::string name(systemName.substr(0, systemName.find_first_of(".@")));
    for (char& c : name)
        if (c == '_') c = '-';
    // An exact, case-sensitive match comes first, so "en_GB" keeps its own pattern and doesn't
    // fall to the one for "en".
    for (const auto& k : Known)
        if (name == k.name) return {k.name, k.pattern};
    // Without an exact match only the language counts: "de-AT" becomes "de" and takes the pattern
    // of de-DE.
    const std::string language = name.substr(0, name.find('-'));
    for (const auto& l : ByLanguage)
        if (language == l.name)
            for (const auto& k : Known)
                if (std::string_view(k.name) == l.pattern) return {k.name, k.pattern};
    return {"", InvariantPattern};
}

DateTimeCulture CultureFromEnvironment() {
    // An empty variable is skipped, but the first one with a value decides even if its culture is
    // unknown: LC_ALL=C hides LANG=de_DE.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return CultureByName(value);
    return CultureByName("");
}

std::string FormatGeneralDateTime(const DateTimeCulture& culture, LocalTime moment) {
    using namespace std::chrono;
    // floor rounds down before 1970 as well, so the time of day is never negative.
    const auto day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss time{moment - day};
    const int hour = static_cast<int>(time.hours().count());
    std::string out;
    for (size_t i = 0; i < culture.pattern.size();) {
        const Token t = NextToken(culture.pattern, i);
        const int width = t.count >= 2 ? 2 : 1;
        switch (t.letter) {
            case 'd': out += Padded(static_cast<int>(static_cast<unsigned>(date.day())), width); break;
            case 'M': out += Padded(static_cast<int>(static_cast<unsigned>(date.month())), width); break;
            // Year, minutes and seconds have a fixed width whatever the token's count; only day,
            // month and hour follow it.
            case 'y': out += Padded(static_cast<int>(date.year()), 4); break;
            case 'H': out += Padded(hour, width); break;
            // On the 12-hour clock both 0 and 12 are written as 12, and 13 becomes 1.
            case 'h': out += Padded(hour % 12 == 0 ? 12 : hour % 12, width); break;
            case 'm': out += Padded(static_cast<int>(time.minutes().count()), 2); break;
            case 's': out += Padded(static_cast<int>(time.seconds().count()), 2); break;
            case 't': out += hour < 12 ? "AM" : "PM"; break;
            default: out += t.literal;
        }
    }
    return out;
}

std::optional<LocalTime> ParseGeneralDateTime(const DateTimeCulture& culture, std::string_view text) {
    using namespace std::chrono;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // -1 marks a field that wasn't read. Minutes and seconds start at 0, so a pattern without them
    // means the full hour.
    int d = -1, mo = -1, y = -1, hour24 = -1, hour12 = -1, mi = 0, s = 0;
    int pm = -1;  // -1: no AM/PM in the pattern
    size_t at = 0;
    for (size_t i = 0; i < culture.pattern.size();) {
        const Token t = NextToken(culture.pattern, i);
        bool ok = true;
        switch (t.letter) {
            case 'd': ok = ReadDigits(text, at, 1, 2, d); break;
            case 'M': ok = ReadDigits(text, at, 1, 2, mo); break;
            case 'y': ok = ReadDigits(text, at, 4, 4, y); break;
            case 'H': ok = ReadDigits(text, at, 1, 2, hour24); break;
            case 'h': ok = ReadDigits(text, at, 1, 2, hour12); break;
            case 'm': ok = ReadDigits(text, at, 1, 2, mi); break;
            case 's': ok = ReadDigits(text, at, 1, 2, s); break;
            case 't': {
                if (at + 2 > text.size()) return std::nullopt;
                const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
                const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 1])));
                if ((a != 'A' && a != 'P') || m != 'M') return std::nullopt;
                pm = a == 'P' ? 1 : 0;
                at += 2;
                break;
            }
            // At the end of the text the size test fails first, so text[at] isn't read out of
            // range.
            default: ok = at < text.size() && text[at] == t.literal; ++at;
        }
        if (!ok) return std::nullopt;
    }
    // Anything left after the last token makes the whole text invalid.
    if (at != text.size()) return std::nullopt;
    int hour = hour24;
    if (hour12 >= 0) {
        if (hour12 < 1 || hour12 > 12 || pm < 0) return std::nullopt;
        // 12 counts as 0 before the afternoon's 12 is added: 12 AM gives 0, 12 PM gives 12, 1 PM
        // gives 13.
        hour = hour12 % 12 + (pm == 1 ? 12 : 0);
    }
    // This also turns away a pattern that lacks day, month, year or hour, whose value is still -1.
    if (d < 0 || mo < 0 || y < 0 || hour < 0 || hour > 23 || mi > 59 || s > 59) return std::nullopt;
    // Two digits keep day and month at 99 or less, which these types can hold; ok() then refuses
    // month 13 or February 30.
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    return local_days{date} + hours{hour} + minutes{mi} + seconds{s};
}

}  // namespace platform
