// The page's paragraph direction (a table, no fribidi) against the desktop's (fribidi itself).
#include "engine/text/TextDirection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/backends/sdl/BidiLine.h"
#include "game/text/GameMultiLang.h"

namespace engine {
namespace {

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(TextDirection, EveryCodePointIsStrongWhereFribidiSaysSo) {
    // fribidi asked twice per code point: alone (right-to-left or not), and before a Hebrew letter
    // (a left-to-right letter wins over it; anything else lets it through).
    const std::string alef = Utf8(0x05D0);
    int wrong = 0;
    for (char32_t c = 1; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // no UTF-8 for surrogates
        const std::string text = Utf8(c);
        const Strong desktop = IsRightToLeft(text)          ? Strong::RightToLeft
                               : !IsRightToLeft(text + alef) ? Strong::LeftToRight
                                                            : Strong::Neutral;
        if (StrongOf(c) != desktop && ++wrong <= 10) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(wrong, 0) << "run tools/make_direction_table.py";
}

TEST(TextDirection, TheFirstStrongLetterDecides) {
    const std::string cases[] = {"",           "2048!",          "Karvo 2048",     "لقد فزت!",
                                 "2048 نتيجة", "«עברית» Hebrew", "Hebrew «עברית»", "\xE2\x80\x8F" "2048 Hebrew"};
    for (const std::string& text : cases) EXPECT_EQ(StartsRightToLeft(text), IsRightToLeft(text)) << text;
    // Bytes that start no code point, or one cut short, are read as no letter.
    EXPECT_FALSE(StartsRightToLeft("\xff\xfe"));
    EXPECT_FALSE(StartsRightToLeft("\xd7"));
    EXPECT_TRUE(StartsRightToLeft("\xd7 \xd7\x90"));
}

TEST(TextDirection, EveryTextOfEveryLanguageTakesTheDesktopsDirection) {
    int rightToLeft = 0;
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KARVO_ASSETS_DIR) / "Resources" / "Languages")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        game::TranslationTable table;
        game::ReadLanguageText(text.str(), table);
        for (auto& [key, value] : table) {
            EXPECT_EQ(StartsRightToLeft(value), IsRightToLeft(value)) << entry.path().filename() << " " << key;
            rightToLeft += IsRightToLeft(value) ? 1 : 0;
        }
    }
    EXPECT_GT(rightToLeft, 2 * 60);  // Arabic's and Hebrew's
}

}  // namespace
}  // namespace engine
