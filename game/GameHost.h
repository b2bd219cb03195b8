#pragma once
// The shipped game on an engine, as every program that runs it makes it (the apps, the score
// server's replays, tests, benchmarks, fuzzers): the type registry with every component its
// scenes name, the engine's settings for its scenes, and the engine with a driver that knows the
// game's commands. The backend, the store and the log are the caller's and must outlive it.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/runtime/Engine.h"
#include "engine/driver/Driver.h"

namespace game {

// The engine's own component types and the game's.
void RegisterAllTypes(engine::TypeRegistry& registry);

// The game's scene list, its assets read from `assetsDir`, the generator seeded with `seed`.
engine::EngineConfig GameConfig(std::filesystem::path assetsDir, std::uint64_t seed = engine::EngineConfig{}.seed);

struct GameHost {
    GameHost() { RegisterAllTypes(registry); }
    ~GameHost() { Stop(); }
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // A new engine on these (the old one and its driver gone first), and its driver unless
    // `drive` is false (MakeDriver then makes it when it is first wanted).
    engine::Engine& Start(engine::Backend& backend, engine::PreferenceStore& prefs, engine::Log& log,
                          const engine::EngineConfig& config, bool drive = true);
    // The running engine's driver, made now if it wasn't yet.
    engine::Driver& MakeDriver();
    // The driver, then the engine, while what they use still lives.
    void Stop();

    engine::TypeRegistry registry;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Driver> driver;
};

}  // namespace game
