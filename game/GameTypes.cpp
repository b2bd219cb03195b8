#include "game/GameTypes.h"

#include "engine/driver/Driver.h"
#include "game/board/BoardTypes.h"
#include "game/menu/LevelSelector.h"
#include "game/messages/MessageTypes.h"
#include "game/score/ScoreTypes.h"
#include "game/sound/SoundTypes.h"
#include "game/text/TextTypes.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    RegisterBoardTypes(registry);
    RegisterTextTypes(registry);
    RegisterSoundTypes(registry);
    registry.Register<LevelSelector>("LevelSelector");
    RegisterMessageTypes(registry);
    RegisterScoreTypes(registry);
}

std::vector<engine::TreeCheck> GameSceneChecks() {
    return {CheckBoardScene, CheckTextScene, CheckSoundScene, CheckMessageScene};
}

void AddGameDriverCommands(engine::Driver& driver) {
    AddBoardDriverCommands(driver);
    AddMessageDriverCommands(driver);
}

}  // namespace game
