#include "game/input/Swipe.h"

#include <cmath>

namespace game {

std::optional<MoveDirection> SwipeMove(bool isSwipe, float elapsed, engine::Vec2 d, float minSwipeDist, float maxSwipeTime) {
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    if (!isSwipe || !(elapsed < maxSwipeTime) || !(distance > minSwipeDist)) return std::nullopt;
    if (std::fabs(d.x) > std::fabs(d.y)) return d.x > 0 ? MoveDirection::Right : MoveDirection::Left;
    // y grows toward the top of the screen: a positive d.y is a swipe up.
    return d.y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

}  // namespace game
