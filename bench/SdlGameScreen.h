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
#include "game/GameHost.h"
#include "game/GameTypes.h"

namespace benchsupport {

struct SdlGameScreen : game::GameHost {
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
        if (!Start(*backend, prefs, log, game::GameConfig(KARVO_ASSETS_DIR, seed)).LoadSceneNow("MainScene"))
            error = "MainScene did not load";
    }
    ~SdlGameScreen() {
        Stop();
        backend.reset();
    }

    engine::Log log;
    std::unique_ptr<engine::SdlBackend> backend;
    engine::MemoryPreferenceStore prefs;
};

}  // namespace benchsupport
