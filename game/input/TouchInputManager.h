#pragma once
// Turns a quick one-finger swipe into a move of the board, only while the game is in play. One
// start position, time and flag serve all fingers: every touch that begins overwrites them.
#include "engine/core/TypeRegistry.h"

namespace game {

class GameManager;

class TouchInputManager : public engine::Component {
public:
    float fingerStartTime = 0;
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
