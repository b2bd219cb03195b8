#include <gtest/gtest.h>

#include "game/input/Swipe.h"

namespace {

using game::MoveDirection;

TEST(Swipe, DistanceTimeAndAxisDecideTheMove) {
    struct Case {
        bool isSwipe;
        std::int64_t elapsed;  // microseconds
        engine::Vec2 d;
        std::optional<MoveDirection> expected;
    };
    const Case cases[] = {
        {true, 200000, {50, 0}, std::nullopt},              // exactly the minimum is too short
        {true, 200000, {50.5f, 0}, MoveDirection::Right},
        {true, 1500000, {300, 0}, std::nullopt},             // exactly the maximum time is too slow
        {true, 1499999, {-300, 0}, MoveDirection::Left},
        {true, 200000, {60, 60}, MoveDirection::Up},        // a diagonal counts as vertical
        {true, 200000, {61, 60}, MoveDirection::Right},
        {true, 200000, {-40, -70}, MoveDirection::Down},
        {false, 200000, {300, 0}, std::nullopt},            // the touch was cancelled
    };
    for (const auto& c : cases)
        EXPECT_EQ(game::SwipeMove(c.isSwipe, c.elapsed, c.d, 50, 1.5f), c.expected)
            << c.d.x << "," << c.d.y << " in " << c.elapsed;
}

}  // namespace
