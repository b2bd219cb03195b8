#include "game/GameTypes.h"

#include "engine/driver/Driver.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry&) {}

std::vector<engine::TreeCheck> GameSceneChecks() {
    return {};
}

void AddGameDriverCommands(engine::Driver&) {}

}  // namespace game
