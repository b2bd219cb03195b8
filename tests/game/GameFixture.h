#pragma once
// Runs the shipped scenes headless with an in-memory store: the game as the player gets it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/driver/Driver.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/ui/BuiltinTypes.h"
#include "game/GameTypes.h"

namespace gametest {

// The in-memory store, calling `onSave` after each save it makes (not those a batch holds back).
class WatchedStore : public engine::MemoryPreferenceStore {
public:
    void Save() override {
        const int before = saves;
        MemoryPreferenceStore::Save();
        if (saves != before && onSave) onSave();
    }

    std::function<void()> onSave;
};

class GameFixture : public ::testing::Test {
protected:
    engine::TypeRegistry registry;
    WatchedStore prefs;
    engine::Log log;
    engine::HeadlessBackend backend;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Driver> driver;

    GameFixture() {
        log.echoToStderr = false;
        engine::RegisterBuiltinTypes(registry);
        game::RegisterGameTypes(registry);
    }
    // The scene's last saves, as the engine goes, must not reach a test's hook whose captures are gone.
    ~GameFixture() override { prefs.onSave = nullptr; }

    // Starts a scene and runs its first frame, so that every Start has run.
    void StartScene(const std::string& name, std::uint64_t seed = 7) {
        engine::EngineConfig config;
        config.buildList = game::SceneList();
        config.canvas = game::Canvas();
        config.assetsDir = KARVO_ASSETS_DIR;
        config.seed = seed;
        engine = std::make_unique<engine::Engine>(backend, prefs, registry, config, log);
        driver = std::make_unique<engine::Driver>(*engine);
        game::AddGameDriverCommands(*driver);
        ASSERT_TRUE(engine->LoadSceneNow(name)) << Errors();
        engine->RunFrame();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }

    nlohmann::json Drive(const std::string& line) {
        auto answer = driver->Execute(line);
        return nlohmann::json::parse(answer.ToLine());
    }

    std::string Errors() const {
        std::string out;
        for (auto& l : log.AllLines())
            if (l.level == engine::LogLevel::Error) out += l.text + "\n";
        return out;
    }

    std::vector<std::string> SoundsPlayed() {
        std::vector<std::string> out;
        for (auto& e : engine->TakeSoundEvents())
            if (e.play) out.push_back(e.clip);
        return out;
    }
};

}  // namespace gametest
