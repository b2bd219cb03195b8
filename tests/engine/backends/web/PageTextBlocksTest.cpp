// The page's laid-out texts: the block FitText sets, measured once while the same text is drawn in
// the same box, laid out again when anything that shapes it changes, and held within two
// generations however many sizes an animated box passes through.
#include "engine/backends/web/PageTextBlocks.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Every character is half the size wide; counts what it is asked.
class CountingMetrics : public FontMetrics {
public:
    // Measures bytes, which equal characters for the ASCII texts used here: "BEST 2048" at size 30
    // is 9 * 30 / 2 = 135 wide. The language is ignored.
    int Width(FontFace, int size, std::string_view text, std::string_view) const override {
        ++widths;
        return static_cast<int>(text.size()) * size / 2;
    }
    int Height(int size) const override { return size; }
    int LineSkip(int size) const override { return size + size / 5; }
    // Mutable so that the const Width can count. A count that stands still across a Get shows that
    // the kept block was used.
    mutable int widths = 0;
};

DrawText Caption(std::string text) {
    DrawText t;
    t.rect = {10, 20, 200, 40};
    t.text = std::move(text);
    t.fontSize = 30;
    t.minFontSize = 8;
    t.bestFit = true;
    return t;
}

// Compares without tolerance, since both blocks should come from the same inputs and metrics. The
// line and run counts are compared before indexing, so neither loop reads past the end of b.
bool SameBlock(const TextBlock& a, const TextBlock& b) {
    if (a.size != b.size || a.width != b.width || a.height != b.height || a.fits != b.fits || a.lines.size() != b.lines.size())
        return false;
    for (size_t i = 0; i < a.lines.size(); ++i) {
        if (a.lines[i].width != b.lines[i].width || a.lines[i].runs.size() != b.lines[i].runs.size()) return false;
        for (size_t j = 0; j < a.lines[i].runs.size(); ++j) {
            const TextRun &x = a.lines[i].runs[j], &y = b.lines[i].runs[j];
            if (x.text != y.text || x.face != y.face || x.x != y.x || x.width != y.width) return false;
        }
    }
    return true;
}

TEST(PageTextBlocks, KeepsTheBlockWhereverAndInWhicheverColourTheTextIsDrawn) {
    const CountingMetrics metrics;
    PageTextBlocks blocks;
    DrawText t = Caption("SCORE 1024 and a long tail");
    // At size 30 the 26 characters would be 390 wide in a box of 200, so best fit has real work to
    // do.
    const TextBlock expected = FitText(ParseMarkup(t.text, false, false, false),
                                       {t.rect.width, t.rect.height, t.fontSize, t.minFontSize, true, false, ""}, metrics);
    // FitText above has already counted on the same metrics; from zero, the count covers only what
    // Get measures.
    metrics.widths = 0;
    EXPECT_TRUE(SameBlock(blocks.Get(t, metrics), expected));
    const int first = metrics.widths;
    EXPECT_GT(first, 0);
    t.rect.x += 33.5f;
    t.rect.y -= 7;
    t.color = {0.2f, 0.4f, 0.6f, 0.5f};
    EXPECT_TRUE(SameBlock(blocks.Get(t, metrics), expected));
    EXPECT_EQ(metrics.widths, first);
}

TEST(PageTextBlocks, WhatShapesTheTextLaysItOutAgain) {
    // Each case changes one input of a caption already laid out in a fresh table, so a new layout
    // can only be due to that input.
    const struct {
        const char* what;
        void (*change)(DrawText&);
    } cases[] = {
        {"text", [](DrawText& t) { t.text += "!"; }},
        {"width", [](DrawText& t) { t.rect.width -= 0.25f; }},
        {"height", [](DrawText& t) { t.rect.height = 12; }},
        {"font size", [](DrawText& t) { t.fontSize = 29; }},
        {"smallest size", [](DrawText& t) { t.minFontSize = 20; }},
        {"best fit", [](DrawText& t) { t.bestFit = false; }},
        {"wrap", [](DrawText& t) { t.wrap = true; }},
        {"bold", [](DrawText& t) { t.bold = true; }},
        {"italic", [](DrawText& t) { t.italic = true; }},
        {"markup", [](DrawText& t) { t.rich = true; }},
        {"language", [](DrawText& t) { t.language = "ja"; }},
    };
    for (const auto& c : cases) {
        const CountingMetrics metrics;
        PageTextBlocks blocks;
        DrawText t = Caption("a <b>caption</b> that needs shrinking");
        blocks.Get(t, metrics);
        c.change(t);
        // Built from the changed text, so the expected block follows whichever field the case
        // altered.
        const TextBox box{t.rect.width, t.rect.height, t.fontSize, t.minFontSize, t.bestFit, t.wrap, t.language};
        const TextBlock expected = FitText(ParseMarkup(t.text, t.rich, t.bold, t.italic), box, metrics);
        metrics.widths = 0;
        EXPECT_TRUE(SameBlock(blocks.Get(t, metrics), expected)) << c.what;
        // Comparing blocks is not enough: these metrics ignore the language, for one, so an old
        // block could still look right. The count shows that the text was measured again.
        EXPECT_GT(metrics.widths, 0) << c.what;
    }
}

TEST(PageTextBlocks, AnAnimatedBoxFillsTwoGenerationsAtMostAndKeepsWhatIsStillDrawn) {
    const CountingMetrics metrics;
    PageTextBlocks blocks(8);
    const DrawText steady = Caption("BEST 2048");
    for (int frame = 0; frame < 100; ++frame) {
        DrawText popping = Caption("64");
        // Widths run from 100 to 149.5 in steps of 0.5, a new box in each frame, so no popping
        // text can reuse an earlier block.
        popping.rect.width = 100 + static_cast<float>(frame) * 0.5f;
        blocks.Get(popping, metrics);
        const int before = metrics.widths;
        blocks.Get(steady, metrics);
        // Frame 0 has to measure the steady text once. After that it is asked for in every frame
        // and must stay kept while the popping blocks are turned over.
        if (frame > 0) {
            EXPECT_EQ(metrics.widths, before) << "frame " << frame;
        }
        // Two generations of the 8 given to the constructor.
        EXPECT_LE(blocks.Size(), 16u);
    }
    blocks.Clear();
    EXPECT_EQ(blocks.Size(), 0u);
    // The steady text was kept until Clear, so measuring it again shows that the block itself is
    // gone and not just the reported size.
    const int before = metrics.widths;
    blocks.Get(steady, metrics);
    EXPECT_GT(metrics.widths, before);
}

}  // namespace
}  // namespace engine
