// The automation driver's command reader on the real game, headless: each input is a script of
// command lines run on a fresh load of the game scene (or the menu, by the first byte) with the
// same seed and an empty store, so a crash replays from its input alone. One engine lives across
// inputs and keeps the scenes and templates parsed (parsing them for every input was most of the
// time), and a scene that the last input only looked at is not loaded again; the first byte can
// ask for a new engine. Commands that would
// run for long or write files are held back: the reader is under test, not the clock.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/driver/Driver.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/ui/BuiltinTypes.h"
#include "game/GameTypes.h"

namespace {

constexpr std::uint64_t Seed = 7;

engine::EngineConfig Config() {
    engine::EngineConfig config;
    config.buildList = game::SceneList();
    config.assetsDir = KARVO_ASSETS_DIR;
    config.seed = Seed;
    return config;
}

struct World {
    World() {
        log.echoToStderr = false;
        engine::RegisterBuiltinTypes(registry);
        game::RegisterGameTypes(registry);
        Start();
    }

    // A new engine on a new backend, as the game starts; the old one is torn down as the game ends.
    void Start() {
        untouched.clear();
        driver.reset();
        engine.reset();
        backend = std::make_unique<engine::HeadlessBackend>();
        engine = std::make_unique<engine::Engine>(*backend, prefs, registry, Config(), log);
        driver = std::make_unique<engine::Driver>(*engine);
        game::AddGameDriverCommands(*driver);
    }

    engine::TypeRegistry registry;
    engine::Log log;
    engine::MemoryPreferenceStore prefs;
    std::unique_ptr<engine::HeadlessBackend> backend;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Driver> driver;
    // The scene as loaded and past its first frame, untouched since: the next input may start on
    // it as it is.
    std::string untouched;
};

World& TheWorld() {
    static World world;
    return world;
}

// Commands that only look: after an input of these alone the scene is as it was loaded. (`sounds`
// and `log` take what they answer, so they count as changes.)
bool OnlyLooks(const std::vector<std::string>& words) {
    static const std::set<std::string, std::less<>> looking = {"text",  "active", "objects", "pref", "messages",
                                                               "scene", "board",  "state",   "help"};
    return words.empty() || looking.contains(words[0]);
}

// Whether a command may have changed the scene. The driver checks a command's words before it acts,
// so a refusal changes nothing, save a handler that threw and a load that ran a frame and failed.
bool Changed(const std::vector<std::string>& words, const engine::Answer& answer) {
    if (answer.ok) return !OnlyLooks(words);
    for (const char* late : {" threw", " failed: ", "could not be loaded"})
        if (answer.error.find(late) != std::string::npos) return true;
    return false;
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
    // One input in eight (by its first byte) starts in a new engine, so that starting and ending the
    // game stay in reach; a handler may also have asked the last one to quit.
    if ((data[0] & 0x0e) == 0x0e || world.engine->QuitRequested()) world.Start();
    engine::Engine& running = *world.engine;
    const char* scene = data[0] & 1 ? "MainMenu" : "MainScene";
    if (world.untouched != scene) {
        world.prefs.DeleteAll();
        running.GetRandom().Seed(Seed);
        if (!running.LoadSceneNow(scene)) std::abort();
        running.RunFrame();
        world.untouched = scene;
    }
    engine::Driver& driver = *world.driver;

    const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t start = 0;
    for (int lines = 0; start < script.size() && lines < 64 && !running.QuitRequested(); ++lines) {
        size_t end = script.find('\n', start);
        if (end == std::string_view::npos) end = script.size();
        const std::string_view line = script.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words;
        std::string error;
        const bool split = engine::SplitWords(line, words, error);
        if (split && !Allowed(words)) continue;
        const engine::Answer answer = driver.Execute(line);
        if (Changed(words, answer)) world.untouched.clear();
        if (!answer.ok && answer.error.empty()) std::abort();
        const std::string out = answer.ToLine();
        if (out.find('\n') != std::string::npos) std::abort();
        const auto parsed = nlohmann::json::parse(out, nullptr, false);
        if (!parsed.is_object() || parsed["ok"] != answer.ok) std::abort();
    }
    world.log.TakeLines();
    return 0;
}
