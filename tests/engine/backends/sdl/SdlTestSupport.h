/*
 * Builds a game for a test in a fixed order: environment, backend, types, engine and then the
 * scene. Creation can fail and leave the engine null, so a test checks backend before it uses
 * anything else. ReadPng turns a captured file into a Picture, whose pixels Near compares within a
 * tolerance.
 */
#pragma once
// What the window backend's tests share: SDL set to need no display and no sound card, a scene
// running on the real backend, and PNG files read back.
#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/sdl/SdlBackend.h"
#include "engine/runtime/Engine.h"
#include "game/GameTypes.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/ui/BuiltinTypes.h"

namespace engine::sdltest {

// SDL reads these when it starts its video and audio, so they must be set before the backend is
// created. The 1 replaces values already in the environment.
inline void UseNoDisplay() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

inline std::filesystem::path ShowcaseScene() {
    return std::filesystem::path(KARVO_TEST_DATA_DIR) / "sdl" / "Showcase.json";
}

// The backend with an engine over it, the scene loaded.
struct Game {
    explicit Game(int width = 360, int height = 640, const std::filesystem::path& scene = ShowcaseScene()) {
        UseNoDisplay();
        log.echoToStderr = false;
        SdlBackendConfig config;
        config.assetsDir = KARVO_ASSETS_DIR;
        config.mute = true;
        config.width = width;
        config.height = height;
        backend = SdlBackend::Create(config, log, error);
        // The reason stays in error, engine stays null and loaded stays false; Frames must not be
        // called then.
        if (!backend) return;
        RegisterBuiltinTypes(registry);
        EngineConfig engineConfig;
        engineConfig.assetsDir = KARVO_ASSETS_DIR;
        engineConfig.buildList = game::SceneList();
        engineConfig.canvas = game::Canvas();
        engine = std::make_unique<Engine>(*backend, prefs, registry, engineConfig, log);
        // An empty path loads nothing and counts as loaded, which lets a test register more types
        // before it loads a scene itself.
        loaded = scene.empty() || engine->LoadSceneNow(scene.string());
    }
    ~Game() {
        // The engine is built on *backend, so it has to go first.
        engine.reset();
        backend.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }

    // Members are destroyed in reverse order, so the log outlives the backend and the engine that
    // were given it.
    Log log;
    std::string error;
    std::unique_ptr<SdlBackend> backend;
    TypeRegistry registry;
    MemoryPreferenceStore prefs;
    std::unique_ptr<Engine> engine;
    bool loaded = false;
};

struct Picture {
    int width = 0, height = 0;
    bool rgb = false;  // colour without alpha
    std::vector<std::uint8_t> pixels;  // RGB, rows top to bottom

    struct Pixel {
        int r, g, b;
    };
    // y counts from the top, as on screen.
    Pixel At(int x, int y) const {
        // Three bytes a pixel: in a picture 360 wide, (10, 2) starts at (2 * 360 + 10) * 3 = 2190.
        // The point must lie inside the picture, as the index is not checked.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

inline bool ReadPng(const std::filesystem::path& file, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // Taken from the file's own format, so it must come before the next line asks for RGB. The
    // buffer size below depends on that request.
    out.rgb = (image.format & PNG_FORMAT_FLAG_COLOR) && !(image.format & PNG_FORMAT_FLAG_ALPHA);
    image.format = PNG_FORMAT_RGB;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

// The tolerance is inclusive and holds for each channel separately: 100 with 3 accepts 97 to 103.
inline bool Near(Picture::Pixel p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

}  // namespace engine::sdltest
