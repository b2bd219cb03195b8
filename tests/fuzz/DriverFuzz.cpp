// The automation driver's command reader on the real game, headless: each input is a script of
// command lines run on the game scene (or the menu, by the first byte) as freshly loaded and past
// its first frame, with the same seed and an empty store, so a crash replays from its input alone.
// One engine lives across inputs. After the first load of a scene the engine keeps a restore point
// of it, and each input starts by setting the live scene back to that point in place (no object
// made, no Awake or Start run again: a tenth of a load); the scene is loaded again only when the
// point can't undo what the last input did (it loaded a scene, destroyed an object of the point)
// or the input asks for the other scene. A scene that the last input only looked at is not even
// set back. The first byte can ask for a new engine; engines share the parsed scenes. Commands
// that would run for long or write files are held back, and an input spends at most a budget of
// frames, one listing of the whole tree and, in one input of eight, one scene load: the reader is
// under test, not the clock.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/driver/Driver.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"

// Allocation and free stacks of four calls in a report: taking thirty on every allocation was a
// tenth of the target's time. A crashing input replays alone, so the whole stacks are one run away
// (ASAN_OPTIONS=malloc_context_size=30).
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=4";
}

namespace {

constexpr std::uint64_t Seed = 7;
// The headless backend's step: a frame is 50 ms of game clock, a slow phone's frame. A frame costs
// the same whatever its length, and the budget's frames take a stepped move (25 ms a step) and its
// animations (0.12 to 0.34 s) further: 0.3 s of game in 6 frames, where 12 frames of 1/60 s gave 0.2 s.
constexpr double Step = 1.0 / 20.0;
constexpr long long FramesPerInput = 6;
constexpr int LoadsPerInput = 1;

engine::EngineConfig Config(std::shared_ptr<engine::SceneLibrary> library) {
    engine::EngineConfig config = game::GameConfig(KARVO_ASSETS_DIR, Seed);
    config.sceneLibrary = std::move(library);
    return config;
}

struct World : game::GameHost {
    World() {
        log.echoToStderr = false;
        Start();
    }
    ~World() { Stop(); }

    // A new engine on a new backend, as the game starts; the old one is torn down as the game ends.
    void Start() {
        untouched.clear();
        pointScene.clear();
        Stop();
        backend = std::make_unique<engine::HeadlessBackend>(engine::Vec2{540, 960}, Step);
        GameHost::Start(*backend, prefs, log, Config(library));
    }

    // The scenes parsed once for every engine of the run (a new engine parsing both again took
    // longer than a hundred inputs).
    std::shared_ptr<engine::SceneLibrary> library = std::make_shared<engine::SceneLibrary>();
    engine::Log log;
    engine::MemoryPreferenceStore prefs;
    std::unique_ptr<engine::HeadlessBackend> backend;
    // Sets the live game back to the scene as loaded and past its first frame: in place, from the
    // engine's restore point, when the point holds that scene; else by loading it.
    void Reset(const char* scene) {
        if (pointScene == scene && engine->RestoreToPoint()) {
            prefs = pointPrefs;
            *backend = pointBackend;
            return;
        }
        pointScene.clear();
        prefs.DeleteAll();
        engine->GetRandom().Seed(Seed);
        // Keys and touches the last input queued after its last frame are not this input's.
        engine->ClearQueuedInput();
        if (!engine->LoadSceneNow(scene)) std::abort();
        engine->RunFrame();
        std::string why;
        if (!engine->SetRestorePoint(why)) {
            std::fprintf(stderr, "no restore point on %s: %s\n", scene, why.c_str());
            return;
        }
        pointScene = scene;
        pointPrefs = prefs;
        pointBackend = *backend;
    }

    // The scene as loaded and past its first frame, untouched since: the next input may start on
    // it as it is.
    std::string untouched;
    // The scene the engine's restore point holds, with the store and the backend as they were then.
    std::string pointScene;
    engine::MemoryPreferenceStore pointPrefs;
    engine::HeadlessBackend pointBackend;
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

// What one input may spend. Frames are most of an input's time (every component's Update, the
// layout and the drawing of the whole scene), and a scene load costs as much as several of them;
// a script that goes on past its budget still has its other commands run.
struct Budget {
    long long frames = FramesPerInput;
    int loads = LoadsPerInput;
    // The whole tree of objects, the longest answer there is.
    int wholeTrees = 1;
};

// Keeps the script short in game time and away from the file system. `frames N` past what is left
// of the budget runs what is left (written in `shortened`).
bool Allowed(const std::vector<std::string>& words, Budget& budget, std::string& shortened) {
    if (words.empty()) return true;
    const std::string& command = words[0];
    // The frames a command asks for, at the backend's fixed step; a number the driver refuses costs none.
    auto framesFor = [&](size_t i, double perUnit) -> long long {
        double value = 0;
        if (i >= words.size() || !engine::Driver::ParseNumber(words[i], -1e9, 1e9, value) || value < 0) return 0;
        return static_cast<long long>(std::ceil(value * perUnit - 1e-9));
    };
    auto spend = [&](long long frames) {
        if (frames > budget.frames) return false;
        budget.frames -= frames;
        return true;
    };
    if (command == "screenshot" || command == "quit") return false;
    if (command == "frames") {
        const long long asked = framesFor(1, 1);
        if (asked <= budget.frames || words.size() != 2) return spend(asked);
        if (budget.frames == 0) return false;
        shortened = "frames " + std::to_string(budget.frames);
        budget.frames = 0;
        return true;
    }
    if (command == "wait") return spend(framesFor(1, 1 / Step));
    if (command == "swipe") return spend(framesFor(5, 1 / Step) + 2);
    if (command == "objects" && words.size() == 1) return budget.wholeTrees-- > 0;
    if (command == "load") {
        if (words.size() >= 2 && words[1].ends_with(".json")) return false;
        if (budget.loads == 0) return false;
        --budget.loads;
        return spend(1);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    World& world = TheWorld();
    // One input in 128 (a first byte of 0x4e or 0x4f) starts in a new engine, so that starting and
    // ending the game stay in reach. The choices of the first byte leave out the values libFuzzer
    // tries most (0x00, 0xff, 0x7f, 0x80), which would take them far more often than stated.
    if ((data[0] & 0xfe) == 0x4e) world.Start();
    const char* scene = data[0] & 1 ? "MainMenu" : "MainScene";
    if (world.untouched != scene) {
        world.Reset(scene);
        world.untouched = scene;
    }
    // A quit the last input asked for is undone by the restore point, not by a load.
    if (world.engine->QuitRequested()) {
        world.Start();
        world.Reset(scene);
        world.untouched = scene;
    }
    engine::Engine& running = *world.engine;
    engine::Driver& driver = *world.driver;

    Budget budget;
    // A load costs twice, its own time and the next input's full load, several inputs' time: one
    // input in eight (a first byte from 0xa0 to 0xbf) may load.
    if ((data[0] & 0xe0) != 0xa0) budget.loads = 0;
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
        std::string shortened;
        if (split && !Allowed(words, budget, shortened)) continue;
        const engine::Answer answer = driver.Execute(shortened.empty() ? line : std::string_view(shortened));
        if (Changed(words, answer)) world.untouched.clear();
        if (!answer.ok && answer.error.empty()) std::abort();
        const std::string out = answer.ToLine();
        if (out.find('\n') != std::string::npos) std::abort();
        // Valid JSON (checked without building it: an answer can hold the whole scene) that
        // starts with its outcome.
        if (!out.starts_with(answer.ok ? "{\"ok\":true" : "{\"ok\":false") || !nlohmann::json::accept(out)) std::abort();
    }
    world.log.TakeLines();
    return 0;
}
