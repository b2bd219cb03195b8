#pragma once
// The board's and input's part of the game: component types, the check of board scene data and
// the driver commands `board`, `setboard` and `state`.
#include "engine/core/TypeRegistry.h"
#include "engine/resources/SceneBuilder.h"

namespace engine {
class Driver;
}

namespace game {

void RegisterBoardTypes(engine::TypeRegistry& registry);
// A scene with tiles holds 25 of them covering every (row, column) of 0 to 4 once, and a style
// holder with twelve styles for 2 to 4096.
void CheckBoardScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors);
void AddBoardDriverCommands(engine::Driver& driver);

}  // namespace game
