#pragma once
// Turns the arrow keys into moves of the board, one per frame and only while the game is in play.
#include "engine/core/TypeRegistry.h"

namespace game {

class GameManager;

class InputManager : public engine::Component {
public:
    GameManager* gm = nullptr;

    void Awake() override;
    void Update() override;

    static void Describe(engine::TypeBuilder<InputManager>&) {}
};

}  // namespace game
