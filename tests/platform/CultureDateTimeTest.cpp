// The general date-and-time form of the cultures the desktop knows, both ways.
#include "platform/CultureDateTime.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using platform::CultureByName;
using platform::FormatGeneralDateTime;
using platform::ParseGeneralDateTime;

// One-digit month, hour, minute and second show where a culture pads with zeros. These are local
// times, so no time zone plays a part.
const platform::LocalTime Morning = local_days{year{2024} / 3 / 10} + hours{9} + minutes{5} + seconds{7};
// Every part has two digits, the hour is past noon, and 31 can't be taken for a month.
const platform::LocalTime Evening = local_days{year{2023} / 12 / 31} + hours{23} + minutes{59} + seconds{59};
// A leap day at hour 0, which the 12-hour clock writes as 12 AM.
const platform::LocalTime Midnight = local_days{year{2024} / 2 / 29};
const platform::LocalTime Noon = local_days{year{2024} / 7 / 4} + hours{12};

TEST(CultureDateTime, WritesTheGeneralFormOfEachCulture) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "3/10/2024 9:05:07 AM"}, {"en-GB", "10/03/2024 09:05:07"}, {"de-DE", "10.03.2024 09:05:07"},
        {"es-ES", "10/03/2024 9:05:07"},   {"fr-FR", "10/03/2024 09:05:07"}, {"ru-RU", "10.03.2024 9:05:07"},
        {"tr-TR", "10.03.2024 09:05:07"},  {"", "03/10/2024 09:05:07"},
    };
    for (auto [name, text] : cases) EXPECT_EQ(FormatGeneralDateTime(CultureByName(name), Morning), text) << name;
    EXPECT_EQ(FormatGeneralDateTime(CultureByName("en-US"), Midnight), "2/29/2024 12:00:00 AM");
    EXPECT_EQ(FormatGeneralDateTime(CultureByName("en-US"), Noon), "7/4/2024 12:00:00 PM");
    // The Turkish form pads the month but not the day. Morning, on the 10th, can't show that; the
    // 4th can.
    EXPECT_EQ(FormatGeneralDateTime(CultureByName("tr-TR"), Noon), "4.07.2024 12:00:00");
}

TEST(CultureDateTime, ReadsBackWhatItWrites) {
    for (const char* name : {"en-US", "en-GB", "de-DE", "es-ES", "fr-FR", "it-IT", "pt-BR", "ru-RU", "tr-TR", "en-AU", ""})
        for (auto moment : {Morning, Evening, Midnight, Noon}) {
            const auto culture = CultureByName(name);
            const auto text = FormatGeneralDateTime(culture, moment);
            // Parsing gives an optional, and an empty one equals no moment, so a refused text
            // fails here too.
            EXPECT_EQ(ParseGeneralDateTime(culture, text), moment) << name << " " << text;
        }
}

TEST(CultureDateTime, RefusesWhatTheCultureDoesNotWrite) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", ""},
        {"en-US", "yesterday"},
        {"en-US", "10.03.2024 09:05:07"},     // another culture's form
        {"de-DE", "3/10/2024 9:05:07 AM"},
        {"en-US", "2/30/2024 1:00:00 PM"},    // no such day
        {"en-US", "13/1/2024 1:00:00 PM"},
        {"en-US", "3/10/2024 13:00:00 PM"},
        {"en-US", "3/10/2024 9:05:07"},       // no AM or PM
        {"de-DE", "10.03.2024 24:00:00"},
        {"de-DE", "10.03.2024 09:60:00"},
        {"de-DE", "10.03.24 09:05:07"},       // a two-digit year
        {"de-DE", "10.03.2024 09:05:07 extra"},
    };
    // A refusal is an empty optional, also when the shape is right but a value is out of range,
    // such as hour 13 with PM, hour 24 or minute 60.
    for (auto [name, text] : cases) EXPECT_FALSE(ParseGeneralDateTime(CultureByName(name), text).has_value()) << name << " '" << text << "'";
    // Day and month exchanged still read where both fit: only the moment moves.
    EXPECT_EQ(ParseGeneralDateTime(CultureByName("en-GB"), "03/10/2024 09:05:07"),
              local_days{year{2024} / 10 / 3} + hours{9} + minutes{5} + seconds{7});
    // Reading is a little wider than writing: a leading blank and a small "am" are accepted,
    // though neither is ever written.
    EXPECT_TRUE(ParseGeneralDateTime(CultureByName("en-US"), " 3/10/2024 9:05:07 am ").has_value());
}

TEST(CultureDateTime, NamesFromTheSystemPickACulture) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de-DE"}, {"en_GB.utf8@euro", "en-GB"}, {"pt", "pt-BR"}, {"pt_PT", "pt-PT"},
        {"fr_CA.UTF-8", "fr-FR"}, {"C", ""}, {"POSIX", ""}, {"C.UTF-8", ""}, {"xx_YY", ""}, {"", ""},
    };
    // What follows the dot is dropped and "_" becomes "-". A language alone or with an unknown
    // region gets its default, so "pt" gives pt-BR and fr_CA gives fr-FR, while pt_PT keeps its
    // own. An unknown language gives the culture with the empty name.
    for (auto [system, culture] : cases) EXPECT_EQ(CultureByName(system).name, culture) << system;
}

}  // namespace
