// The shipped fonts against the shipped texts, through SDL_ttf: every character of every language
// file and scene has a glyph in the face a label draws it with or in a fallback face, and
// right-to-left lines come out in the order they are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "engine/backends/sdl/BidiLine.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "tests/engine/backends/sdl/ShippedTexts.h"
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

    static std::string Code(char32_t c) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return code;
    }
    static bool IsCjk(char32_t c) {
        return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F) ||
               (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
               (c >= 0xFF00 && c <= 0xFFEF);
    }
    bool HasOwnFace(const std::string& language) {
        for (int s = 1; s <= static_cast<int>(fonts.FallbackCount()); ++s)
            if (fonts.FallbackLanguage(s) == language) return true;
        return false;
    }

    // Where a text in `language` asks for a glyph no shipped face has, in any of the four label
    // faces, or draws a Chinese, Japanese or Korean character with another language's face.
    std::vector<std::string> Missing(const std::string& where, std::string_view text, const std::string& language = {}) {
        std::vector<std::string> missing;
        const bool own = !language.empty() && HasOwnFace(language);
        for (int f = 0; f < FontFaceCount; ++f) {
            const auto face = static_cast<FontFace>(f);
            for (auto& piece : fonts.Pieces(face, text, language))
                for (char32_t c : Decode(piece.text)) {
                    if (c >= 0x20 && !fonts.Provides(face, piece.source, c))
                        missing.push_back(where + ": " + Code(c) + " in face " + std::to_string(f));
                    else if (own && IsCjk(c) && fonts.FallbackLanguage(piece.source) != language)
                        missing.push_back(where + ": " + Code(c) + " is not in the face of " + language);
                }
        }
        return missing;
    }

    static std::vector<std::pair<std::string, std::string>> ChooserNames() { return ShippedChooserNames(Assets / "scenes"); }
};

TEST_F(ShippedFonts, EveryTextOfEveryLanguageHasItsGlyphs) {
    ASSERT_TRUE(fonts.HasFonts());
    EXPECT_GE(fonts.FallbackCount(), 5u);
    int texts = 0;
    for (auto& entry : std::filesystem::directory_iterator(Assets / "Resources" / "Languages")) {
        game::TranslationTable table;
        game::ReadLanguageText(ReadFile(entry.path()), table);
        const std::string language = entry.path().stem().string();
        for (auto& [key, value] : table) {
            ++texts;
            for (auto& m : Missing(entry.path().filename().string() + " " + key, value, language))
                ADD_FAILURE() << m << " (run tools/setup.sh fonts after changing a language file)";
        }
    }
    EXPECT_GT(texts, 30 * 60);
    // Each chooser names every language in its own words, drawn as that language's text.
    const auto names = ChooserNames();
    EXPECT_GE(names.size(), 2u * 30);
    for (auto& [name, language] : names)
        for (auto& m : Missing("the chooser's name of " + language, name, language))
            ADD_FAILURE() << m << " (run tools/setup.sh fonts after changing a scene)";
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

// What a shaper may ask a face for in a text's place: each letter's canonical and compatibility
// decomposition (a browser draws Thai's SARA AM as NIKHAHIT and SARA AA). Hangul syllables are
// left whole: their jamo are only asked for where a face lacks the syllable.
std::string Decompositions(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* forms[] = {icu::Normalizer2::getNFDInstance(status), icu::Normalizer2::getNFKDInstance(status)};
    std::string out;
    if (U_FAILURE(status)) return out;
    const icu::UnicodeString all = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (int32_t i = 0; i < all.length(); i = all.moveIndex32(i, 1)) {
        const UChar32 c = all.char32At(i);
        if (c >= 0xAC00 && c <= 0xD7A3) continue;
        for (const icu::Normalizer2* form : forms) {
            icu::UnicodeString parts;
            if (form->getDecomposition(c, parts)) parts.toUTF8String(out);
        }
    }
    return out;
}

TEST_F(ShippedFonts, WhatAShaperDrawsInPlaceOfATextsLettersHasItsGlyphs) {
    ASSERT_TRUE(fonts.HasFonts());
    EXPECT_EQ(Decompositions("สำ"), "\u0E4D\u0E32");  // compatibility only
    for (auto& entry : std::filesystem::directory_iterator(Assets / "Resources" / "Languages")) {
        game::TranslationTable table;
        game::ReadLanguageText(ReadFile(entry.path()), table);
        const std::string language = entry.path().stem().string();
        for (auto& [key, value] : table)
            for (auto& m : Missing(entry.path().filename().string() + " " + key, Decompositions(value), language))
                ADD_FAILURE() << m << " (run tools/setup.sh fonts)";
    }
    for (auto& [name, language] : ChooserNames())
        for (auto& m : Missing("the chooser's name of " + language, Decompositions(name), language))
            ADD_FAILURE() << m << " (run tools/setup.sh fonts)";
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

TEST_F(ShippedFonts, ChineseJapaneseAndKoreanTextTakesItsOwnLanguagesLetterShapes) {
    // One face per language, each found first for its own language's text.
    for (const char* language : {"ja", "ko", "zh-Hans", "zh-Hant"}) EXPECT_TRUE(HasOwnFace(language)) << language;
    struct Case {
        const char* text;
        const char* language;
    };
    const Case cases[] = {{"日本語", "ja"}, {"設定", "ja"}, {"続", "ja"}, {"한국어", "ko"},
                          {"设置", "zh-Hans"}, {"語言", "zh-Hant"}, {"Karvo 2048 をプレイ", "ja"}};
    for (auto& c : cases)
        for (auto& piece : fonts.Pieces(FontFace::Regular, c.text, c.language))
            if (IsCjk(Decode(piece.text)[0])) {
                EXPECT_EQ(fonts.FallbackLanguage(piece.source), c.language) << c.text;
            }

    // 言 and 置 as a Japanese reader writes them differ from the Simplified Chinese shapes, 語 from
    // the Traditional ones.
    auto pixels = [&](const char* text, const char* language) {
        auto pieces = fonts.Pieces(FontFace::Regular, text, language);
        EXPECT_EQ(pieces.size(), 1u) << text;
        TTF_Font* font = fonts.PieceFont(FontFace::Regular, pieces[0], 48);
        SDL_Surface* glyphs = font ? TTF_RenderUTF8_Blended(font, text, {255, 255, 255, 255}) : nullptr;
        std::vector<Uint8> alpha;
        if (!glyphs) return alpha;
        for (int y = 0; y < glyphs->h; ++y)
            for (int x = 0; x < glyphs->w; ++x)
                alpha.push_back(static_cast<const Uint8*>(glyphs->pixels)[y * glyphs->pitch + x * 4 + 3]);
        SDL_FreeSurface(glyphs);
        return alpha;
    };
    for (auto [text, other] : {std::pair{"言", "zh-Hans"}, {"置", "zh-Hans"}, {"語", "zh-Hant"}}) {
        const auto japanese = pixels(text, "ja"), chinese = pixels(text, other);
        ASSERT_FALSE(japanese.empty()) << text;
        EXPECT_NE(japanese, chinese) << text;
        EXPECT_EQ(japanese, pixels(text, "ja")) << text;
    }
}

TEST_F(ShippedFonts, ArabicIsJoinedAndRightToLeftWithItsNumbersLeftToRight) {
    // Joined letters take less room than the same letters each on its own.
    const std::string word = "العب";
    int alone = 0;
    for (const char* letter : {"ا", "ل", "ع", "ب"}) alone += fonts.Width(FontFace::Regular, 40, letter, "ar");
    EXPECT_LT(fonts.Width(FontFace::Regular, 40, word, "ar"), alone);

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
