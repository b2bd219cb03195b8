/*
 * Assembles the game's component types, settings, engine and driver, and controls how long the
 * last two live. Start must come before MakeDriver, which dereferences the engine.
 */
#include "game/GameHost.h"

#include <utility>

#include "engine/ui/BuiltinTypes.h"
#include "game/GameTypes.h"

namespace game {

void RegisterAllTypes(engine::TypeRegistry& registry) {
    engine::RegisterBuiltinTypes(registry);
    RegisterGameTypes(registry);
}

engine::EngineConfig GameConfig(std::filesystem::path assetsDir, std::uint64_t seed) {
    engine::EngineConfig config;
    config.buildList = SceneList();
    config.canvas = Canvas();
    config.assetsDir = std::move(assetsDir);
    config.seed = seed;
    return config;
}

engine::Engine& GameHost::Start(engine::Backend& backend, engine::PreferenceStore& prefs, engine::Log& log,
                                const engine::EngineConfig& config, bool drive) {
    // Clears the old driver too; otherwise MakeDriver would return one built on the previous
    // engine.
    Stop();
    engine = std::make_unique<engine::Engine>(backend, prefs, registry, config, log);
    if (drive) MakeDriver();
    return *engine;
}

engine::Driver& GameHost::MakeDriver() {
    // An existing driver is reused, so the game's commands are added once per driver.
    if (!driver) {
        driver = std::make_unique<engine::Driver>(*engine);
        AddGameDriverCommands(*driver);
    }
    return *driver;
}

void GameHost::Stop() {
    // The driver was built on the engine, so it goes first.
    driver.reset();
    engine.reset();
}

}  // namespace game
