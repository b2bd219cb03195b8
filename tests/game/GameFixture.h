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
#include "game/GameHost.h"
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

class GameFixture : public ::testing::Test, protected game::GameHost {
protected:
    WatchedStore prefs;
    engine::Log log;
    engine::HeadlessBackend backend;

    GameFixture() { log.echoToStderr = false; }
    // The scene's last saves, as the engine goes, must not reach a test's hook whose captures are gone.
    ~GameFixture() override {
        prefs.onSave = nullptr;
        Stop();
    }

    // Starts a scene and runs its first frame, so that every Start has run.
    void StartScene(const std::string& name, std::uint64_t seed = 7) {
        Start(backend, prefs, log, game::GameConfig(KARVO_ASSETS_DIR, seed));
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
