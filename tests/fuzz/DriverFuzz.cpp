// The automation driver's command reader on the real game, headless: each input is a script of
// command lines run on a fresh load of the game scene (or the menu, by the first byte) with the
// same seed, so a crash replays from its input alone. Commands that would run for long or write
// files are held back: the reader is under test, not the clock.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/driver/Driver.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/ui/BuiltinTypes.h"
#include "game/GameTypes.h"

namespace {

struct World {
    World() {
        log.echoToStderr = false;
        engine::RegisterBuiltinTypes(registry);
        game::RegisterGameTypes(registry);
    }

    engine::TypeRegistry registry;
    engine::Log log;
};

World& TheWorld() {
    static World world;
    return world;
}

// Keeps the script short in game time and away from the file system.
bool Allowed(const std::vector<std::string>& words) {
    if (words.empty()) return true;
    const std::string& command = words[0];
    auto numberAt = [&](size_t i, double limit) {
        if (i >= words.size()) return true;
        double value = 0;
        if (!engine::Driver::ParseNumber(words[i], -1e9, 1e9, value)) return true;  // refused by the driver
        return value <= limit;
    };
    if (command == "screenshot" || command == "quit") return false;
    if (command == "frames") return numberAt(1, 30);
    if (command == "wait") return numberAt(1, 0.5);
    if (command == "swipe") return numberAt(5, 0.5);
    if (command == "load") return words.size() < 2 || !words[1].ends_with(".json");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    World& world = TheWorld();
    engine::MemoryPreferenceStore prefs;
    engine::HeadlessBackend backend;
    engine::EngineConfig config;
    config.buildList = game::SceneList();
    config.assetsDir = KARVO_ASSETS_DIR;
    config.seed = 7;
    engine::Engine running(backend, prefs, world.registry, config, world.log);
    engine::Driver driver(running);
    game::AddGameDriverCommands(driver);
    if (!running.LoadSceneNow(data[0] & 1 ? "MainMenu" : "MainScene")) std::abort();
    running.RunFrame();

    const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t start = 0;
    for (int lines = 0; start < script.size() && lines < 64 && !running.QuitRequested(); ++lines) {
        size_t end = script.find('\n', start);
        if (end == std::string_view::npos) end = script.size();
        const std::string_view line = script.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words;
        std::string error;
        if (engine::SplitWords(line, words, error) && !Allowed(words)) continue;
        const engine::Answer answer = driver.Execute(line);
        if (!answer.ok && answer.error.empty()) std::abort();
        const std::string out = answer.ToLine();
        if (out.find('\n') != std::string::npos) std::abort();
        const auto parsed = nlohmann::json::parse(out, nullptr, false);
        if (!parsed.is_object() || parsed["ok"] != answer.ok) std::abort();
    }
    world.log.TakeLines();
    return 0;
}
