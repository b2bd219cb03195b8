#include <gtest/gtest.h>

#include "game/input/Swipe.h"

namespace {

using game::MoveDirection;

TEST(Swipe, DistanceTimeAndAxisDecideTheMove) {
    struct Case {
        bool isSwipe;
        float elapsed;
        engine::Vec2 d;
        std::optional<MoveDirection> expected;
    };
    const Case cases[] = {
        {true, 0.2f, {50, 0}, std::nullopt},              // exactly the minimum is too short
        {true, 0.2f, {50.5f, 0}, MoveDirection::Right},
        {true, 1.5f, {300, 0}, std::nullopt},             // exactly the maximum time is too slow
        {true, 1.49f, {-300, 0}, MoveDirection::Left},
        {true, 0.2f, {60, 60}, MoveDirection::Up},        // a diagonal counts as vertical
        {true, 0.2f, {61, 60}, MoveDirection::Right},
        {true, 0.2f, {-40, -70}, MoveDirection::Down},
        {false, 0.2f, {300, 0}, std::nullopt},            // the touch was cancelled
    };
    for (const auto& c : cases)
        EXPECT_EQ(game::SwipeMove(c.isSwipe, c.elapsed, c.d, 50, 1.5f), c.expected)
            << c.d.x << "," << c.d.y << " in " << c.elapsed;
}

}  // namespace
