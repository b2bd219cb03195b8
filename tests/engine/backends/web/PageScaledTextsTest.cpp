// The page's texts growing or shrinking: drawn from a text laid out before, scaled, so no font of
// a new size is made while they move; still texts, and texts that have come to rest, are laid out
// at their own size.
#include "engine/backends/web/PageScaledTexts.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A tile's number as a label draws it, scaled by `scale` about the middle of its box.
DrawText Number(std::string text, float scale = 1, float size = 90) {
    DrawText t;
    const float side = 200 * scale;
    t.rect = {300 + 100 - side / 2, 500 + 100 - side / 2, side, side};
    t.text = std::move(text);
    t.fontSize = size * scale;
    t.minFontSize = 30 * scale;
    t.bestFit = true;
    t.bold = true;
    t.color = {1, 1, 1, 1};
    return t;
}

bool Own(const PageScaledTexts::Choice& c, const DrawText& t) {
    return c.laidOut == &t && c.scale == 1;
}

TEST(PageScaledTexts, AStillTextIsLaidOutAtItsOwnSizeWhereverAndInWhateverColour) {
    PageScaledTexts texts;
    DrawText t = Number("128");
    EXPECT_TRUE(Own(texts.Find(t), t));
    texts.BeginFrame();
    t.rect.x += 17.5f;
    t.color = {0.2f, 0.3f, 0.4f, 0.5f};
    EXPECT_TRUE(Own(texts.Find(t), t));
    texts.BeginFrame();
    EXPECT_TRUE(Own(texts.Find(t), t));
}

TEST(PageScaledTexts, APoppingTextIsDrawnFromItsLargestLayoutScaledAndSettlesAtItsOwnSize) {
    PageScaledTexts texts;
    const DrawText rest = Number("64");
    texts.Find(rest);
    // A merge's pop, 1 to 1.15 and back, one frame each: never laid out at the sizes on the way.
    for (float scale : {1.05f, 1.15f, 1.08f, 1.02f}) {
        texts.BeginFrame();
        const DrawText popped = Number("64", scale);
        const auto c = texts.Find(popped);
        ASSERT_NE(c.laidOut, &popped) << scale;
        EXPECT_EQ(c.laidOut->fontSize, 90);
        EXPECT_FLOAT_EQ(c.scale, scale);
    }
    // Back at rest: its own layout at once.
    texts.BeginFrame();
    EXPECT_TRUE(Own(texts.Find(rest), rest));
    // Appearing from nothing: drawn from the same, scaled down.
    texts.BeginFrame();
    const DrawText tiny = Number("64", 0.02f);
    EXPECT_FLOAT_EQ(texts.Find(tiny).scale, 0.02f);
    // A size asked for in two frames running has stopped there: laid out at its own size.
    texts.BeginFrame();
    const DrawText stopped = Number("64", 1.1f);
    EXPECT_NE(texts.Find(stopped).laidOut, &stopped);
    texts.BeginFrame();
    EXPECT_TRUE(Own(texts.Find(stopped), stopped));
    // More than a quarter larger than anything laid out: its own size.
    texts.BeginFrame();
    const DrawText large = Number("64", 1.5f);
    EXPECT_TRUE(Own(texts.Find(large), large));
}

TEST(PageScaledTexts, ANewTextPoppingIsLaidOutAtTheSizeOfTheLatestTextOfItsStyle) {
    PageScaledTexts texts;
    texts.Find(Number("408"));
    texts.BeginFrame();
    // The score's new number in its pulse's first frame: laid out at the old number's size.
    const DrawText popped = Number("424", 1.07f);
    const auto c = texts.Find(popped);
    ASSERT_NE(c.laidOut, &popped);
    EXPECT_EQ(c.laidOut->text, "424");
    EXPECT_EQ(c.laidOut->fontSize, 90);
    EXPECT_FLOAT_EQ(c.laidOut->rect.width, 200);
    EXPECT_FLOAT_EQ(c.scale, 1.07f);
    // Not of its style (another face, another box's proportions, far in size): its own size.
    DrawText regular = Number("425", 1.07f);
    regular.bold = false;
    DrawText wide = Number("426", 1.07f);
    wide.rect.width *= 2;
    const DrawText far = Number("427", 1.4f);
    for (const DrawText* t : std::initializer_list<const DrawText*>{&regular, &wide, &far}) EXPECT_TRUE(Own(texts.Find(*t), *t)) << t->text;
}

TEST(PageScaledTexts, KeepsABoundedNumberOfLayoutsAndForgetsThemWhenCleared) {
    PageScaledTexts texts(8);
    for (int i = 0; i < 100; ++i) texts.Find(Number(std::to_string(i)));
    EXPECT_LE(texts.Size(), 16u);
    const DrawText rest = Number("99");
    texts.Find(rest);
    texts.Clear();
    EXPECT_EQ(texts.Size(), 0u);
    const DrawText popped = Number("99", 1.1f);
    EXPECT_TRUE(Own(texts.Find(popped), popped));
}

}  // namespace
}  // namespace engine
