#pragma once
// Which move a finished touch asks for: a swipe is longer than the minimum distance and shorter
// in time than the maximum; its larger axis gives the direction, an exact diagonal counts as vertical.
#include <cstdint>
#include <optional>

#include "engine/core/Math.h"
#include "game/board/GameState.h"

namespace game {

// Seconds of the engine's clock in whole microseconds: a touch's length is a difference of two
// of these, so a touch of exactly the maximum time compares as exactly that, wherever it starts.
std::int64_t Microseconds(double seconds);

std::optional<MoveDirection> SwipeMove(bool isSwipe, std::int64_t elapsedMicroseconds, engine::Vec2 delta,
                                       float minSwipeDist, float maxSwipeTime);

}  // namespace game
