// The open list of a drop-down: in reading order wherever it opens, and a flick that glides on.
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/DropdownList.h"

namespace enginetest {
namespace {

using engine::Rect;
using engine::TouchPhase;
using engine::Vec2;

// The Controls scene's drop-down with `count` options, its control at `y` (reference units, from
// the middle of the canvas), opened.
engine::Dropdown& Opened(TestWorld& w, int count, float y) {
    w.Load("Controls");
    auto& dd = w.Get<engine::Dropdown>("Canvas/Size");
    dd.options.clear();
    for (int i = 0; i < count; ++i) dd.options.push_back("Option " + std::to_string(i));
    w.Object("Canvas/Size").Rect.anchoredPosition = {0, y};
    w.Frames(1);
    EXPECT_TRUE(dd.Press());
    w.Frames(1);
    return dd;
}

Rect Control(TestWorld& w) {
    return w.engine->WorldRect(w.Object("Canvas/Size"));
}

TEST(DropdownList, RowsReadTopToBottomWhetherTheListOpensBelowOrAbove) {
    for (const float y : {800.0f, -900.0f}) {
        SCOPED_TRACE(y);
        TestWorld w;
        auto& dd = Opened(w, 3, y);
        const Rect control = Control(w);
        const bool below = engine::PlaceDropdownList(dd, control).below;
        EXPECT_EQ(below, y > 0);
        for (int i = 1; i < 3; ++i) {
            const Rect upper = engine::DropdownOptionRect(dd, control, i - 1), lower = engine::DropdownOptionRect(dd, control, i);
            EXPECT_FLOAT_EQ(lower.y + lower.height, upper.y) << "option " << i << " right under option " << i - 1;
        }
        // The list touches the control on its side.
        const Rect first = engine::DropdownOptionRect(dd, control, 0), last = engine::DropdownOptionRect(dd, control, 2);
        if (below) EXPECT_FLOAT_EQ(first.y + first.height, control.y);
        else EXPECT_FLOAT_EQ(last.y, control.y + control.height);
    }
}

class Flick : public ::testing::TestWithParam<bool> {};

// A quick upward flick of two rows over a long list opened above the control: the list goes on
// past where the finger let go, slows down and stops; a touch stops it at once. With reduced
// motion it stops where the finger let go.
TEST_P(Flick, AFlickedListGlidesOnUntilItStopsOrATouchHoldsIt) {
    const bool reduced = GetParam();
    TestWorld w;
    w.engine->SetReducedMotion(reduced);
    auto& dd = Opened(w, 60, -900);
    const Rect control = Control(w);
    ASSERT_FALSE(engine::PlaceDropdownList(dd, control).below);
    ASSERT_LT(engine::PlaceDropdownList(dd, control).rows, 60);
    dd.firstShown = 0;
    const Vec2 middle = engine::DropdownListRect(dd, control).Center();
    auto touch = [&](TouchPhase phase, Vec2 ref) {
        w.engine->QueueTouch({0, phase, ref * 0.5f});  // the test screen shows half a unit a pixel
        w.Frames(1);
    };
    const float row = control.height;
    touch(TouchPhase::Began, middle);
    for (int i = 1; i <= 4; ++i) touch(TouchPhase::Moved, {middle.x, middle.y + row * 0.5f * static_cast<float>(i)});
    touch(TouchPhase::Ended, {middle.x, middle.y + row * 2});
    const int atLift = dd.firstShown;
    if (reduced) EXPECT_EQ(atLift, 2) << "two rows, as far as the finger went";
    else EXPECT_GE(atLift, 2);
    w.Frames(6);
    if (reduced) {
        EXPECT_EQ(dd.firstShown, atLift) << "no glide with reduced motion";
        EXPECT_FALSE(dd.Animating());
        return;
    }
    const int gliding = dd.firstShown;
    EXPECT_GT(gliding, atLift) << "the list goes on after the finger lifted";
    EXPECT_TRUE(dd.Animating());
    // A touch on the list holds it where it is.
    touch(TouchPhase::Began, middle);
    const int held = dd.firstShown;
    EXPECT_FALSE(dd.Animating());
    w.Frames(10);
    EXPECT_EQ(dd.firstShown, held);
    touch(TouchPhase::Ended, middle);
    EXPECT_FALSE(dd.expanded) << "a tap without a move picks the row under it";
    // Let go again and left alone, a glide comes to rest within a couple of seconds.
    ASSERT_TRUE(dd.Press());
    w.Frames(1);
    dd.firstShown = 0;
    touch(TouchPhase::Began, middle);
    for (int i = 1; i <= 4; ++i) touch(TouchPhase::Moved, {middle.x, middle.y + row * 0.5f * static_cast<float>(i)});
    touch(TouchPhase::Ended, {middle.x, middle.y + row * 2});
    w.Frames(120);
    EXPECT_FALSE(dd.Animating());
    const int rest = dd.firstShown;
    EXPECT_GT(rest, 2);
    w.Frames(10);
    EXPECT_EQ(dd.firstShown, rest);
}

INSTANTIATE_TEST_SUITE_P(Motion, Flick, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? std::string("Reduced") : std::string("Full"); });

}  // namespace
}  // namespace enginetest
