#pragma once
// The game screen on the real window backend, drawn in memory (SDL's offscreen video, so the
// software renderer with no GL behind the window's pixels), the store in memory, driven frame by
// frame at a fixed 1/60 s: what the window benchmarks measure.
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/backends/sdl/SdlBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/ui/BuiltinTypes.h"
#include "game/GameTypes.h"

namespace benchsupport {

struct SdlGameScreen {
    // `error` says why when there is no window or no scene.
    SdlGameScreen(int width, int height, std::uint64_t seed, std::string& error) {
        if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        log.echoToStderr = false;
        engine::SdlBackendConfig config;
        config.assetsDir = KARVO_ASSETS_DIR;
        config.mute = true;
        config.width = width;
        config.height = height;
        backend = engine::SdlBackend::Create(config, log, error);
        if (!backend) return;
        backend->SetFixedStep(1.0 / 60);
        engine::RegisterBuiltinTypes(registry);
        game::RegisterGameTypes(registry);
        engine::EngineConfig engineConfig;
        engineConfig.buildList = game::SceneList();
        engineConfig.canvas = game::Canvas();
        engineConfig.assetsDir = KARVO_ASSETS_DIR;
        engineConfig.seed = seed;
        running = std::make_unique<engine::Engine>(*backend, prefs, registry, engineConfig, log);
        if (!running->LoadSceneNow("MainScene")) error = "MainScene did not load";
    }
    ~SdlGameScreen() {
        running.reset();
        backend.reset();
    }

    engine::Log log;
    std::unique_ptr<engine::SdlBackend> backend;
    engine::TypeRegistry registry;
    engine::MemoryPreferenceStore prefs;
    std::unique_ptr<engine::Engine> running;
};

}  // namespace benchsupport
