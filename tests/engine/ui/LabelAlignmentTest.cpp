/*
 * Runs a table of alignment strings through ParseAlignment and compares the success flag and both
 * axes, which pins down the defaults, the free word order and the case-sensitive words.
 */
#include <gtest/gtest.h>

#include "engine/ui/Label.h"

namespace enginetest {
namespace {

using engine::HAlign;
using engine::VAlign;

struct AlignmentCase {
    const char* text;
    bool ok;
    HAlign h;
    VAlign v;
};

TEST(LabelAlignment, ReadsItsWordsWhateverTheSpacing) {
    const AlignmentCase cases[] = {
        {"", true, HAlign::Center, VAlign::Middle},
        {"left", true, HAlign::Left, VAlign::Middle},
        {"right top", true, HAlign::Right, VAlign::Top},
        {"  bottom\t\tleft \n", true, HAlign::Left, VAlign::Bottom},
        {"top center middle", true, HAlign::Center, VAlign::Middle},
        {"   ", true, HAlign::Center, VAlign::Middle},
        {"leftbottom", false, HAlign::Center, VAlign::Middle},
        {"left Top", false, HAlign::Left, VAlign::Middle},
    };
    for (const auto& c : cases) {
        HAlign h{};
        VAlign v{};
        // Both axes are compared on failure too: "left Top" is refused yet keeps Left, read before
        // the bad word. In "top center middle" the later vertical word wins.
        EXPECT_EQ(engine::ParseAlignment(c.text, h, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(h, c.h) << '"' << c.text << '"';
        EXPECT_EQ(v, c.v) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace enginetest
