/*
 * Checks the path from marked-up text to lines that fit a box: ParseMarkup splits a string into
 * spans of one font face, LayOutText breaks the spans into lines, and FitText picks a font size
 * for a box and cuts what still overflows. FakeMetrics replaces a font with plain arithmetic, so
 * the expected numbers can be worked out by hand: at size 10 a regular character is 5 wide, a bold
 * one 6, and lines lie 12 apart.
 */
#include "engine/text/TextLayout.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Every character is half the size wide (bold: six tenths); a line is `size` high, lines are
// 1.2 sizes apart.
class FakeMetrics : public FontMetrics {
public:
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so the three-byte ellipsis counts as one
    // character. A combining mark is a code point of its own and does add width. The division
    // comes last and rounds down once: 5 characters at size 19 give 475 / 10 = 47.
    int Width(FontFace face, int size, std::string_view text, std::string_view) const override {
        int chars = 0;
        for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        const bool bold = face == FontFace::Bold || face == FontFace::BoldItalic;
        return chars * size * (bold ? 6 : 5) / 10;
    }
    int Height(int size) const override { return size; }
    int LineSkip(int size) const override { return size + size / 5; }
};

const FakeMetrics metrics;

std::vector<std::string> LineTexts(const TextBlock& block) {
    std::vector<std::string> out;
    for (const auto& line : block.lines) {
        std::string text;
        for (const auto& run : line.runs) text += run.text;
        out.push_back(text);
    }
    return out;
}

struct MarkupCase {
    const char* text;
    bool rich, bold, italic;
    std::vector<TextSpan> spans;
};

TEST(TextMarkup, SplitsTheTextIntoRunsOfOneFace) {
    using F = FontFace;
    // Tags match in either case and nest by depth, so the inner </b> of "<b><b>x</b>y</b>z" leaves
    // y bold, and x and y merge into one span. A closing tag without an opening one vanishes,
    // while unknown tags and a lone < stay as text. The two last flags set the base style that
    // tags add to.
    const std::vector<MarkupCase> cases = {
        {"a <b>b</b>", false, false, false, {{"a <b>b</b>", F::Regular}}},
        {"a <b>b</b> c", true, false, false, {{"a ", F::Regular}, {"b", F::Bold}, {" c", F::Regular}}},
        {"<b>x<i>y</i></b>z", true, false, false, {{"x", F::Bold}, {"y", F::BoldItalic}, {"z", F::Regular}}},
        {"<B>x</B><I>y</I>", true, false, false, {{"x", F::Bold}, {"y", F::Italic}}},
        {"<b><b>x</b>y</b>z", true, false, false, {{"xy", F::Bold}, {"z", F::Regular}}},
        {"<u>x</u> 1 < 2 <", true, false, false, {{"<u>x</u> 1 < 2 <", F::Regular}}},
        {"a</b>b</i>", true, false, false, {{"ab", F::Regular}}},
        {"<i>open to the end", true, false, false, {{"open to the end", F::Italic}}},
        {"<i>x</i>y", true, true, false, {{"x", F::BoldItalic}, {"y", F::Bold}}},
        {"<b></b>", true, false, false, {}},
        {"", false, false, true, {}},
        {"caf\xC3\xA9 <b>\xE2\x82\xAC</b>", true, false, false, {{"caf\xC3\xA9 ", F::Regular}, {"\xE2\x82\xAC", F::Bold}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseMarkup(c.text, c.rich, c.bold, c.italic), c.spans) << c.text;
}

TEST(TextLayout, BreaksAtNewlinesAndAtSpacesPastTheWrapWidth) {
    struct Case {
        const char* text;
        int wrapWidth;
        std::vector<std::string> lines;
    };
    // A wrap width of 0 means no wrapping, and a width that is met exactly still fits: "aa bb" is
    // 25 wide. Spaces at a break are dropped, and a word wider than the line stays whole. In
    // "「かぎ」です" three characters fit in 15, but the closing bracket may not start a line, so ぎ
    // moves down with it.
    const std::vector<Case> cases = {
        {"aa bb cc", 25, {"aa bb", "cc"}},
        {"aa bb cc", 0, {"aa bb cc"}},
        {"aa   bb", 20, {"aa", "bb"}},
        {"a\nb", 0, {"a", "b"}},
        {"a\n\nb", 100, {"a", "", "b"}},
        {"abcdefgh ij", 20, {"abcdefgh", "ij"}},
        {"  indented", 0, {"  indented"}},
        // Japanese and Chinese break between characters, never before closing punctuation or
        // after an opening bracket.
        {"あいうえお。かき", 20, {"あいうえ", "お。かき"}},
        {"「かぎ」です", 15, {"「か", "ぎ」で", "す"}},
        {"2048 のタイル", 25, {"2048", "のタイル"}},
        {"合并相同的方块！", 0, {"合并相同的方块！"}},
    };
    for (const auto& c : cases) EXPECT_EQ(LineTexts(LayOutText(ParseMarkup(c.text, false, false, false), 10, c.wrapWidth, metrics)), c.lines) << c.text;

    auto block = LayOutText(ParseMarkup("aa bb cc", false, false, false), 10, 25, metrics);
    EXPECT_EQ(block.width, 25);
    // The last line adds its own height, not a full line skip.
    EXPECT_EQ(block.height, 10 + 12);
}

TEST(TextLayout, RunsKeepTheirFaceAndPlace) {
    auto block = LayOutText(ParseMarkup("ab<b>cd</b> e", true, false, false), 10, 0, metrics);
    ASSERT_EQ(block.lines.size(), 1u);
    const auto& runs = block.lines[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "ab");
    EXPECT_EQ(runs[1].face, FontFace::Bold);
    EXPECT_EQ(runs[1].x, 10);
    EXPECT_EQ(runs[1].width, 12);
    EXPECT_EQ(runs[2].text, " e");
    // The bold run starts after two regular characters (10) and is 12 wide, so the next one starts
    // at 22.
    EXPECT_EQ(runs[2].x, 22);
    EXPECT_EQ(block.width, 32);
}

TEST(TextFit, BestFitShrinksToTheLargestSizeThatFits) {
    struct Case {
        const char* what;
        const char* text;
        TextBox box;
        int size;
    };
    // The wrapped case shows the search: at size 18 two lines take 18 + 21 = 39 of the 40 allowed,
    // at size 19 they take 19 + 22 = 41. "4096" is twice its size wide, so 50 is the largest that
    // fits in 100.
    const std::vector<Case> cases = {
        {"fits as it is", "64", {100, 100, 80, 10, true, false}, 80},
        {"too wide", "4096", {100, 100, 80, 10, true, false}, 50},
        {"too high", "4", {100, 30, 80, 10, true, false}, 30},
        {"wrapped lines too high", "aa bb cc dd", {50, 40, 40, 4, true, true}, 18},
        {"never below the minimum", "a long caption", {10, 10, 40, 20, true, false}, 20},
        {"best fit off keeps the size", "4096", {100, 100, 80, 10, false, false}, 80},
        {"fractional sizes round", "1", {100, 100, 40.4f, 10, true, false}, 40},
    };
    for (const auto& c : cases) {
        auto spans = ParseMarkup(c.text, false, false, false);
        EXPECT_EQ(ChooseFontSize(spans, c.box, metrics), c.size) << c.what;
        auto block = FitText(spans, c.box, metrics);
        EXPECT_EQ(block.size, c.size) << c.what;
        // Text held at its minimum size, or with best fit off, may overflow the box, so the limits
        // are checked for fitting blocks alone.
        if (block.fits) {
            EXPECT_LE(block.width, c.box.width) << c.what;
            EXPECT_LE(block.height, c.box.height) << c.what;
        }
    }
}

TEST(TextFit, WhatStillDoesNotFitIsCutWithAnEllipsis) {
    auto spans = ParseMarkup("abcdefghij", false, false, false);
    auto block = FitText(spans, {30, 20, 10, 10, true, false}, metrics);
    EXPECT_FALSE(block.fits);
    // Six characters fit in 30, and the ellipsis is one of them.
    EXPECT_EQ(LineTexts(block), std::vector<std::string>{"abcde\xE2\x80\xA6"});
    EXPECT_LE(block.width, 30);

    // Lines below the box go; the last one kept says that text is missing.
    block = FitText(ParseMarkup("aa bb cc dd", false, false, false), {25, 15, 10, 10, true, true}, metrics);
    // A second line would need a height of 22. "aa bb" already fills the width of 25, so its last
    // letter gives way to the ellipsis.
    EXPECT_EQ(LineTexts(block), std::vector<std::string>{"aa b\xE2\x80\xA6"});

    // A cut never splits a character, and a box narrower than the ellipsis still gets one.
    block = FitText(ParseMarkup("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false, false, false), {15, 20, 10, 10, false, false}, metrics);
    EXPECT_EQ(LineTexts(block), std::vector<std::string>{"\xC3\xA9\xC3\xA9\xE2\x80\xA6"});
    block = FitText(spans, {2, 20, 10, 10, true, false}, metrics);
    EXPECT_EQ(LineTexts(block), std::vector<std::string>{"\xE2\x80\xA6"});
}

TEST(TextFit, AWordWiderThanAWrappingBoxAtTheSmallestSizeIsCutBetweenItsLetters) {
    // Five-pixel letters at size 10: a 30-pixel box holds six of them a line.
    auto block = FitText(ParseMarkup("Beholdning", false, false, false), {30, 24, 10, 10, true, true}, metrics);
    EXPECT_TRUE(block.fits);
    EXPECT_EQ(LineTexts(block), (std::vector<std::string>{"Behold", "ning"}));
    // The word starts on the line it would have joined; a mark stays on its letter.
    block = FitText(ParseMarkup("ab cde\xCC\x81" "fghij", false, false, false), {30, 36, 10, 10, true, true}, metrics);
    EXPECT_TRUE(block.fits);
    // The mark adds 5 here, so the e with its mark needs 10 and no longer fits after "ab cd" (25),
    // though the bare e would. The three lines take 10 + 12 + 12 = 34 of 36.
    EXPECT_EQ(LineTexts(block), (std::vector<std::string>{"ab cd", "e\xCC\x81" "fghi", "j"}));
    // Without wrapping, or with no room for the lines, it is cut with an ellipsis as before.
    EXPECT_FALSE(FitText(ParseMarkup("Beholdning", false, false, false), {30, 24, 10, 10, true, false}, metrics).fits);
    // Two lines need 22, and the size is already at its minimum.
    EXPECT_FALSE(FitText(ParseMarkup("Beholdning", false, false, false), {30, 12, 10, 10, true, true}, metrics).fits);
}

// The layout asks the metrics where lines may break: between the pieces it gives, never inside one.
TEST(TextLayout, BreaksOnlyWhereTheMetricsAllow) {
    class Phrases : public FakeMetrics {
    public:
        std::vector<size_t> LineBreaks(std::string_view text, std::string_view language) const override {
            EXPECT_EQ(language, "ja");
            // The offsets say where a new line may begin. With 3 as the only one, the line must
            // end after "aaa", though "aaabbb" would fit in 40, and the space is no break, so "bbb
            // ccc" stays together. The language handed to LayOutText has to arrive here unchanged.
            return text == "aaabbb ccc" ? std::vector<size_t>{3} : RuleLineBreaks(text);
        }
    } phrases;
    const auto block = LayOutText(ParseMarkup("aaabbb ccc", false, false, false), 10, 40, phrases, "ja");
    EXPECT_EQ(LineTexts(block), (std::vector<std::string>{"aaa", "bbb ccc"}));
}

}  // namespace
}  // namespace engine
