// The shipped fonts against the shipped texts, through SDL_ttf: every character of every language
// file and scene has a glyph in the face a label draws it with or in a fallback face, and
// right-to-left lines come out in the order they are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/backends/sdl/BidiLine.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "game/text/GameMultiLang.h"

namespace engine {
namespace {

const std::filesystem::path Assets = KARVO_ASSETS_DIR;

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::u32string Decode(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

class ShippedFonts : public ::testing::Test {
protected:
    ShippedFonts() { log.echoToStderr = false; }
    Log log;
    SdlFonts fonts{Assets / "fonts", log};

    // Where a text asks for a glyph no shipped face has, in any of the four label faces.
    std::vector<std::string> Missing(const std::string& where, std::string_view text) {
        std::vector<std::string> missing;
        for (int f = 0; f < FontFaceCount; ++f) {
            const auto face = static_cast<FontFace>(f);
            for (auto& piece : fonts.Pieces(face, text))
                for (char32_t c : Decode(piece.text))
                    if (c >= 0x20 && !fonts.Provides(face, piece.source, c)) {
                        char code[16];
                        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                        missing.push_back(where + ": " + code + " in face " + std::to_string(f));
                    }
        }
        return missing;
    }
};

TEST_F(ShippedFonts, EveryTextOfEveryLanguageHasItsGlyphs) {
    ASSERT_TRUE(fonts.HasFonts());
    EXPECT_GE(fonts.FallbackCount(), 5u);
    int texts = 0;
    for (auto& entry : std::filesystem::directory_iterator(Assets / "Resources" / "Languages")) {
        game::TranslationTable table;
        game::ReadLanguageText(ReadFile(entry.path()), table);
        for (auto& [key, value] : table) {
            ++texts;
            for (auto& m : Missing(entry.path().filename().string() + " " + key, value))
                ADD_FAILURE() << m << " (run tools/cut_fonts.py after changing a language file)";
        }
    }
    EXPECT_GT(texts, 30 * 60);
    // The scenes' own texts: the choosers' language names, captions, numbers.
    for (auto& entry : std::filesystem::directory_iterator(Assets / "scenes")) {
        std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& j) {
            if (j.is_string())
                for (auto& m : Missing(entry.path().filename().string(), j.get<std::string>())) ADD_FAILURE() << m;
            if (j.is_array() || j.is_object())
                for (auto& child : j) visit(child);
        };
        visit(nlohmann::json::parse(ReadFile(entry.path())));
    }
}

TEST_F(ShippedFonts, EachScriptIsDrawnByAFaceOfItsOwn) {
    // The label face draws Latin, Cyrillic and Greek; the others fall back, a run of one script
    // staying in one piece with the spaces and digits between its words.
    struct Case {
        const char* text;
        size_t pieces;
        bool fallsBack;
    };
    const Case cases[] = {
        {"Merge tiles: 1024!", 1, false},   {"Соединяйте плитки", 1, false}, {"Ένωσε ίδια πλακίδια", 1, false},
        {"ادمج المربعات 1024", 1, true},    {"מזגו אריחים", 1, true},        {"हिन्दी भाषा", 1, true},
        {"เลื่อน รวม", 1, true},            {"新しいゲーム", 1, true},       {"새 게임", 1, true},
        {"Karvo 2048 をプレイ", 2, true},   {"\xE2\x80\x8E" "日本語", 2, true},
    };
    for (auto& c : cases) {
        auto pieces = fonts.Pieces(FontFace::Regular, c.text);
        EXPECT_EQ(pieces.size(), c.pieces) << c.text;
        EXPECT_EQ(pieces.back().source != 0, c.fallsBack) << c.text;
        EXPECT_TRUE(Missing(c.text, c.text).empty()) << c.text;
    }
}

TEST_F(ShippedFonts, ArabicIsJoinedAndRightToLeftWithItsNumbersLeftToRight) {
    // Joined letters take less room than the same letters each on its own.
    const std::string word = "العب";
    int alone = 0;
    for (const char* letter : {"ا", "ل", "ع", "ب"}) alone += fonts.Width(FontFace::Regular, 40, letter);
    EXPECT_LT(fonts.Width(FontFace::Regular, 40, word), alone);

    EXPECT_TRUE(IsRightToLeft("النقاط 1024"));
    EXPECT_TRUE(IsRightToLeft("2048 النقاط"));
    EXPECT_FALSE(IsRightToLeft("Play Karvo 2048: العب"));
    EXPECT_FALSE(IsRightToLeft("1024"));

    // "the tile 1024" in Arabic: the word is read first, from the right; the number sits to its left.
    TextLine line{{{"المربع 1024", FontFace::Regular, 0, 0}}, 0};
    auto visual = VisualLine(line, true, 40, fonts);
    ASSERT_EQ(visual.size(), 2u);
    EXPECT_EQ(visual[0].piece.text, "1024");
    EXPECT_FALSE(visual[0].piece.rtl);
    EXPECT_EQ(visual[1].piece.text, "المربع ");
    EXPECT_TRUE(visual[1].piece.rtl);
    EXPECT_LT(visual[0].x, visual[1].x);

    // An English name inside Arabic keeps its own order, left of the Arabic before it.
    TextLine mixed{{{"العب Karvo 2048", FontFace::Bold, 0, 0}}, 0};
    visual = VisualLine(mixed, true, 40, fonts);
    ASSERT_GE(visual.size(), 2u);
    EXPECT_EQ(visual.front().piece.text, "Karvo 2048");
    EXPECT_EQ(visual.back().piece.text, "العب ");

    // Hebrew read right to left; a left-to-right line is left as it is.
    TextLine hebrew{{{"משחק חדש", FontFace::Regular, 0, 0}}, 0};
    visual = VisualLine(hebrew, true, 40, fonts);
    ASSERT_EQ(visual.size(), 1u);
    EXPECT_TRUE(visual[0].piece.rtl);
    TextLine english{{{"New game 2048", FontFace::Regular, 0, 0}}, 0};
    visual = VisualLine(english, false, 40, fonts);
    ASSERT_EQ(visual.size(), 1u);
    EXPECT_EQ(visual[0].piece.text, "New game 2048");
}

}  // namespace
}  // namespace engine
