#pragma once
// Turns a quick one-finger swipe into a move of the board; the touch must begin and end while the
// game is in play. One start position, time and flag serve all fingers: every touch that begins
// overwrites them.
#include <cstdint>

#include "engine/core/TypeRegistry.h"

namespace game {

class GameManager;

class TouchInputManager : public engine::Component {
public:
    std::int64_t fingerStartTime = 0;  // microseconds of the engine's clock
    engine::Vec2 fingerStartPos{0, 0};
    bool isSwipe = false;
    float minSwipeDist = 50;
    float maxSwipeTime = 1.5f;
    GameManager* gm = nullptr;

    void Awake() override;
    void Update() override;

    static void Describe(engine::TypeBuilder<TouchInputManager>&) {}
};

}  // namespace game
