/*
 * Gathers the registration, scene checks and driver commands of the game's parts, so that the
 * engine needs only one call for each. Board, text, sound, message, score, shop and social types
 * go in through their own functions, while menu and language chooser types are registered here
 * directly. The rest hands back fixed data: scene names, canvas size and the list of checks.
 */
#include "game/GameTypes.h"

#include "engine/driver/Driver.h"
#include "game/board/BoardTypes.h"
#include "game/menu/AutoGridLayout.h"
#include "game/menu/LevelSelector.h"
#include "game/menu/MainMenu.h"
#include "game/messages/MessageTypes.h"
#include "game/score/ScoreTypes.h"
#include "game/shop/ShopTypes.h"
#include "game/social/SocialTypes.h"
#include "game/sound/SoundTypes.h"
#include "game/text/LangDropDown.h"
#include "game/text/StyledLangDropDown.h"
#include "game/text/TextTypes.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    RegisterBoardTypes(registry);
    RegisterTextTypes(registry);
    RegisterSoundTypes(registry);
    registry.Register<LevelSelector>("LevelSelector");
    RegisterMessageTypes(registry);
    RegisterScoreTypes(registry);
    RegisterShopTypes(registry);
    registry.Register<MainMenu>("MainMenu");
    registry.Register<AutoGridLayout>("AutoGridLayout");
    registry.Register<LangDropDown>("LangDropDown");
    registry.Register<StyledLangDropDown>("StyledLangDropDown");
    RegisterSocialTypes(registry);
}

std::vector<std::string> SceneList() {
    return {"MainMenu", "MainScene"};
}

engine::Vec2 Canvas() {
    return {1080, 1920};
}

std::vector<engine::TreeCheck> GameSceneChecks() {
    // These are function pointers, not results: each check runs when the caller passes it a
    // scene's roots and an error list.
    return {CheckBoardScene, CheckTextScene, CheckSoundScene, CheckMessageScene, CheckShopScene, CheckSocialScene,
            CheckLanguageChoosers};
}

void AddGameDriverCommands(engine::Driver& driver) {
    AddBoardDriverCommands(driver);
    AddMessageDriverCommands(driver);
}

}  // namespace game
