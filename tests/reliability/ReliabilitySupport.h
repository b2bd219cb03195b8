#pragma once
// Small pieces the reliability tests share: scratch folders, the number of rounds a run asks for,
// and the real game started headless over a store of the test's choosing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Log.h"
#include "engine/driver/Driver.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"

namespace reliability {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix = "karvo-reliability") {
        std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path path;
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A count from the environment, for the long runs the README documents; `fallback` otherwise.
inline long EnvCount(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end && *end == '\0' && value > 0 ? value : fallback;
}

inline std::string ErrorLines(const engine::Log& log) {
    std::string text;
    for (const auto& line : log.AllLines())
        if (line.level == engine::LogLevel::Error) text += line.text + "\n";
    return text;
}

inline size_t ErrorCount(const engine::Log& log) {
    size_t n = 0;
    for (const auto& line : log.AllLines()) n += line.level == engine::LogLevel::Error;
    return n;
}

// The shipped game on the headless backend, as `karvo2048 --drive` runs it.
struct HeadlessGame : game::GameHost {
    HeadlessGame(engine::PreferenceStore& store, std::uint64_t seed, fs::path assets = KARVO_ASSETS_DIR) {
        log.echoToStderr = false;
        GameHost::Start(backend, store, log, game::GameConfig(std::move(assets), seed));
    }
    ~HeadlessGame() { Stop(); }

    bool Start(std::string_view scene) {
        if (!engine->LoadSceneNow(scene)) return false;
        engine->RunFrame();
        return true;
    }
    // Runs frames until nothing moves any more (a move's steps, animations, a scene load).
    void Settle(int maxFrames = 600) {
        for (int i = 0; i < maxFrames && engine->Busy(); ++i) engine->RunFrame();
    }

    engine::Log log;
    engine::HeadlessBackend backend;
};

}  // namespace reliability
