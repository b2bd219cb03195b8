#pragma once
// Everything the game adds to the engine: its component types for scene data, its checks of
// scene data, and its driver commands.
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/AssetCheck.h"

namespace engine {
class Driver;
}

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry);
// Rules of the game's scene data that the engine's validator can't know.
std::vector<engine::TreeCheck> GameSceneChecks();
void AddGameDriverCommands(engine::Driver& driver);
// The game's scenes by number: the menu first.
std::vector<std::string> SceneList();
// The picture the game's scenes are laid out in, in reference units: a portrait 9:16.
engine::Vec2 Canvas();

}  // namespace game
