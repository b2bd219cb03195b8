#pragma once
// Which move a finished touch asks for: a swipe is longer than the minimum distance and shorter
// in time than the maximum; its larger axis gives the direction, an exact diagonal counts as vertical.
#include <optional>

#include "engine/core/Math.h"
#include "game/board/GameState.h"

namespace game {

std::optional<MoveDirection> SwipeMove(bool isSwipe, float elapsed, engine::Vec2 delta, float minSwipeDist,
                                       float maxSwipeTime);

}  // namespace game
