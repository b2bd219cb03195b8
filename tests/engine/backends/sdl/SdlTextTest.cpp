#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/backends/sdl/SdlFonts.h"
#include "tests/engine/backends/sdl/SdlTestSupport.h"
#include "engine/backends/sdl/SdlTextCache.h"

namespace engine {
namespace {

using namespace sdltest;

class SdlText : public ::testing::Test {
protected:
    SdlText() { log.echoToStderr = false; }
    Log log;
    SdlFonts fonts{std::filesystem::path(KARVO_ASSETS_DIR) / "fonts", log};
};

TEST_F(SdlText, EachFaceComesFromItsShippedFile) {
    ASSERT_TRUE(fonts.HasFonts());
    EXPECT_TRUE(log.AllLines().empty());
    const std::pair<FontFace, std::string> faces[] = {
        {FontFace::Regular, "Book"}, {FontFace::Bold, "Bold"}, {FontFace::Italic, "Oblique"}, {FontFace::BoldItalic, "Bold Oblique"}};
    for (auto& [face, style] : faces) {
        TTF_Font* font = fonts.Font(face, 30);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(TTF_FontFaceFamilyName(font), "DejaVu Sans");
        EXPECT_EQ(TTF_FontFaceStyleName(font), style);
    }
    EXPECT_GT(fonts.Width(FontFace::Bold, 40, "2048", ""), fonts.Width(FontFace::Regular, 40, "2048", ""));
}

TEST_F(SdlText, CaptionsShrinkToFitTheirBoxWithTheRealFont) {
    struct Case {
        const char* text;
        bool bold, wrap;
        TextBox box;
    };
    // The smallest tile of a small window, a long heading, a wrapped paragraph.
    const Case cases[] = {
        {"4096", true, false, {40, 40, 110 / 3.0f, 8, true, false}},
        {"4096", true, false, {150, 150, 110, 8, true, false}},
        {"A very long translated heading that has to shrink to fit its box", false, false, {984, 100, 80, 20, true, false}},
        {"Slide every tile toward an edge. Two equal tiles that meet merge into one of twice the value.", false, true,
         {400, 200, 60, 10, true, true}},
    };
    for (const auto& c : cases) {
        auto spans = ParseMarkup(c.text, false, c.bold, false);
        int size = ChooseFontSize(spans, c.box, fonts);
        EXPECT_LT(size, c.box.fontSize) << c.text;
        EXPECT_GE(size, c.box.minFontSize) << c.text;
        auto block = FitText(spans, c.box, fonts);
        EXPECT_TRUE(block.fits) << c.text;
        EXPECT_LE(block.width, c.box.width) << c.text;
        EXPECT_LE(block.height, c.box.height) << c.text;
        // The largest such size: one more would not fit.
        auto bigger = LayOutText(spans, size + 1, c.wrap ? static_cast<int>(c.box.width) : 0, fonts);
        EXPECT_TRUE(bigger.width > c.box.width || bigger.height > c.box.height) << c.text;
    }
}

TEST_F(SdlText, BestFitMeasuresLinesWholeSoAParagraphIsNotShrunkToTheSmallestSize) {
    // The rate prompt's text in its box of a 360x640 window: word widths added up came out a few
    // pixels under the shaped line, a size that fits seemed not to, and the search fell to its
    // smallest size, 7 px.
    struct Case {
        const char* text;
        const char* language;
    };
    const Case cases[] = {
        {"Pokud se vám hra líbí, věnujte prosím chvilku jejímu hodnocení v obchodě. Děkujeme!", "cs"},
        {"Ha tetszik a játék, szánj rá egy percet, és értékeld a boltban. Köszönjük!", "hu"},
    };
    for (const Case& c : cases) {
        const TextBox box{280, 86, 46 / 3.0f, 20 / 3.0f, true, true, c.language};
        const auto spans = ParseMarkup(c.text, false, false, false);
        const TextBlock block = FitText(spans, box, fonts);
        EXPECT_TRUE(block.fits) << c.text;
        EXPECT_GE(block.size, 14) << c.text;
        for (const TextLine& line : block.lines) EXPECT_LE(line.width, 280) << c.text;
    }
}

TEST(SdlTextCache, BuildsATextureOnlyWhenTheGlyphsChange) {
    Game game(200, 200, {});
    ASSERT_TRUE(game.backend) << game.error;
    SdlTextCache& cache = game.backend->TextCache();
    DrawText text;
    text.rect = {10, 10, 180, 60};
    text.text = "Score";
    text.fontSize = 40;
    text.bold = true;
    cache.Draw(text);
    EXPECT_EQ(cache.TexturesBuilt(), 1u);

    // Colour, fading, filtering and placement are the texture's modulation and position.
    text.color = {1, 0, 0, 0.5f};
    text.smooth = false;
    text.rect.x += 7.5f;
    text.vAlign = VAlign::Top;
    cache.Draw(text);
    EXPECT_EQ(cache.TexturesBuilt(), 1u);

    for (auto change : std::vector<std::function<void(DrawText&)>>{
             [](DrawText& t) { t.text = "Best"; }, [](DrawText& t) { t.fontSize = 30; },
             [](DrawText& t) { t.italic = true; }, [](DrawText& t) { t.rect.width = 90; },
             // Faces and line breaks follow the language.
             [](DrawText& t) { t.language = "ja"; }}) {
        auto before = cache.TexturesBuilt();
        change(text);
        cache.Draw(text);
        EXPECT_EQ(cache.TexturesBuilt(), before + 1);
    }
    EXPECT_EQ(cache.Size(), 6u);

    // What is no longer drawn goes after a few seconds of frames; what is drawn stays.
    for (int i = 0; i < 400; ++i) {
        cache.Draw(text);
        cache.EndFrame();
    }
    EXPECT_EQ(cache.Size(), 1u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(SdlTextCache, RightToLeftParagraphsMirrorTheirAlignment) {
    sdltest::Game game(200, 200, {});
    ASSERT_TRUE(game.backend) << game.error;
    SdlTextCache& cache = game.backend->TextCache();
    struct Case {
        const char* text;
        HAlign align, drawn;
    };
    const Case cases[] = {
        {"المربع 1024", HAlign::Left, HAlign::Right}, {"משחק חדש", HAlign::Right, HAlign::Left},
        {"العب", HAlign::Center, HAlign::Center},     {"New game", HAlign::Left, HAlign::Left},
        {"2048 العب", HAlign::Left, HAlign::Right},   {"Karvo 2048 العب", HAlign::Left, HAlign::Left},
        // A drop-down row starts with a left-to-right mark, so the list lines up on one side.
        {"\xE2\x80\x8E" "العربية", HAlign::Left, HAlign::Left},
    };
    for (auto& c : cases) {
        DrawText text;
        text.rect = {0, 0, 400, 60};
        text.text = c.text;
        text.fontSize = 30;
        text.hAlign = c.align;
        cache.Draw(text);
        EXPECT_EQ(cache.LastAlign(), c.drawn) << c.text;
        EXPECT_TRUE(cache.LastBlock().fits) << c.text;
    }
}

}  // namespace
}  // namespace engine
