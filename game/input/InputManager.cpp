/*
 * Polls the arrow keys each frame and passes a press to the GameManager found in Awake, as long as
 * the game is in play.
 */
#include "game/input/InputManager.h"

#include "engine/runtime/Engine.h"
#include "game/board/GameManager.h"

namespace game {

void InputManager::Awake() {
    gm = engine().FindObjectOfType<GameManager>();
}

void InputManager::Update() {
    if (!gm || gm->State != GameState::Playing) return;
    const engine::Input& input = engine().GetInput();
    // The chain allows one move per frame: with Right and Up pressed together, Right wins.
    if (input.GetKeyDown(engine::Key::Right)) gm->Move(MoveDirection::Right);
    else if (input.GetKeyDown(engine::Key::Left)) gm->Move(MoveDirection::Left);
    else if (input.GetKeyDown(engine::Key::Up)) gm->Move(MoveDirection::Up);
    else if (input.GetKeyDown(engine::Key::Down)) gm->Move(MoveDirection::Down);
}

}  // namespace game
