#include "game/input/Swipe.h"

#include <cmath>

namespace game {

std::int64_t Microseconds(double seconds) {
    return std::llround(seconds * 1e6);
}

std::optional<MoveDirection> SwipeMove(bool isSwipe, std::int64_t elapsedMicroseconds, engine::Vec2 d,
                                       float minSwipeDist, float maxSwipeTime) {
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    if (!isSwipe || !(elapsedMicroseconds < Microseconds(maxSwipeTime)) || !(distance > minSwipeDist)) return std::nullopt;
    if (std::fabs(d.x) > std::fabs(d.y)) return d.x > 0 ? MoveDirection::Right : MoveDirection::Left;
    // y grows toward the top of the screen: a positive d.y is a swipe up.
    return d.y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

}  // namespace game
