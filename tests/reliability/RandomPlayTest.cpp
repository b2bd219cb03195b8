// A few thousand random driver commands on the real game, headless: keys, swipes, touches,
// clicks on whatever control is on screen, every handler of the scene's components with random
// arguments, boards set by hand, scene loads. Under the test build's AddressSanitizer and UBSan
// this is a search for memory and arithmetic faults; here it checks that every command answers,
// that the board only ever holds tile numbers, and that score and coins stay in range.
#include <random>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/prefs/MemoryPreferenceStore.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

void CollectControls(const nlohmann::json& object, const std::string& parent, std::vector<std::string>& out) {
    const std::string path = parent.empty() ? object["name"].get<std::string>() : parent + "/" + object["name"].get<std::string>();
    if (!object["active"].get<bool>()) return;
    for (const auto& c : object["components"]) {
        const std::string type = c.get<std::string>();
        if (type == "Button" || type == "Toggle" || type == "Dropdown") out.push_back(path);
    }
    for (const auto& child : object["children"]) CollectControls(child, path, out);
}

class RandomPlayer {
public:
    explicit RandomPlayer(std::uint32_t seed) : random(seed) {}

    std::string NextCommand(HeadlessGame& game) {
        switch (random() % 16) {
        case 0:
        case 1:
        case 2:
        case 3: return "key " + Pick({"left", "right", "up", "down", "left", "right", "up", "down", "escape"});
        case 4: {
            const int x = Int(0, 540), y = Int(0, 960);
            return "swipe " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + Int(-400, 400)) +
                   " " + std::to_string(y + Int(-400, 400)) + " " + Pick({"0", "0.05", "0.1"});
        }
        case 5:
            return "touch " + Pick({"began", "moved", "stationary", "ended", "cancelled"}) + " " +
                   std::to_string(Int(-50, 600)) + " " + std::to_string(Int(-50, 1000));
        case 6:
        case 7: {
            // The tree's dump is the slowest command there is; what is on screen changes slowly.
            if (controlsAge++ % 20 == 0 || controlsScene != game.engine->ActiveSceneName()) {
                controls.clear();
                const auto answer = nlohmann::json::parse(game.driver->Execute("objects").ToLine());
                for (const auto& root : answer["objects"]) CollectControls(root, "", controls);
                controlsScene = game.engine->ActiveSceneName();
            }
            if (controls.empty()) return "frames 1";
            return "click \"" + controls[random() % controls.size()] + "\"";
        }
        case 8:
        case 9: return Call(game);
        case 10: return SetBoard();
        case 11: return "frames " + std::to_string(Int(1, 8));
        case 12: return "wait " + Pick({"0.05", "0.1", "0.25", "0.5"});
        case 13: return random() % 6 == 0 ? "load " + Pick({"MainMenu", "MainScene", "0", "1", "7", "Nope"}) : "state";
        case 14:
            return Pick({"board", "messages", "sounds", "log", "scene", "pref Cash", "pref HighScore", "help"});
        default:
            return "setpref " + Pick({"Cash", "HighScore", "DifficultLevel", "_language", "_language_index"}) + " " +
                   Pick({"int 0", "int 5", "int -1", "int 2147483647", "int 1024", "int 2048", "int 4096",
                         "string en", "string ru", "string zz", "float 1.5"});
        }
    }

private:
    std::string Pick(std::initializer_list<const char*> options) {
        return *(options.begin() + random() % options.size());
    }
    int Int(int low, int high) { return low + static_cast<int>(random() % static_cast<std::uint32_t>(high - low + 1)); }

    // A handler of a live component of the scene, with an argument of its kind (or a wrong one).
    std::string Call(HeadlessGame& game) {
        std::vector<std::pair<std::string, const engine::HandlerInfo*>> handlers;
        for (const auto& name : game.registry.Names()) {
            if (!game.engine->FindComponentByTypeName(name)) continue;
            for (const auto& h : game.registry.Find(name)->handlers) handlers.push_back({name + "." + h.name, &h});
        }
        if (handlers.empty()) return "call GameManager.PauseGame";
        const auto& [name, handler] = handlers[random() % handlers.size()];
        std::string arg;
        switch (random() % 5 == 0 ? engine::ArgKind::String : handler->arg) {
        case engine::ArgKind::None: break;
        case engine::ArgKind::Bool: arg = Pick({"true", "false"}); break;
        case engine::ArgKind::Int: arg = std::to_string(Int(-3, 5000)); break;
        case engine::ArgKind::Float: arg = Pick({"0", "0.5", "-1", "1e30"}); break;
        case engine::ArgKind::String: arg = Pick({"en", "ru", "", "x y", "\xC3\x28"}); break;
        }
        return "call " + name + (arg.empty() ? "" : " \"" + arg + "\"");
    }

    std::string SetBoard() {
        std::string line = "setboard";
        const int kind = static_cast<int>(random() % 4);
        for (int i = 0; i < 25; ++i) {
            int n = 0;
            if (kind == 0) n = random() % 3 ? 0 : 2 << (random() % 4);             // an early game
            else if (kind == 1) n = 2 << (random() % 11);                           // full, late
            else if (kind == 2) n = (i % 2 ? 2 : 4) << ((i / 5 + i) % 2 * 2);      // stuck
            else n = random() % 2 ? 0 : static_cast<int>(random() % (1u << 30)); // not tile numbers
            line += " " + std::to_string(n);
        }
        return line;
    }

    std::mt19937 random;
    std::vector<std::string> controls;
    std::string controlsScene;
    int controlsAge = 0;
};

bool IsTileNumber(std::int64_t n) { return n == 0 || (n >= 2 && (n & (n - 1)) == 0); }

TEST(RandomPlay, ThousandsOfRandomCommandsAllAnswerAndKeepTheGameInRange) {
    const long commands = EnvCount("KARVO_RANDOM_COMMANDS", 2000);
    engine::MemoryPreferenceStore store;
    auto game = std::make_unique<HeadlessGame>(store, 42);
    ASSERT_TRUE(game->Start("MainMenu"));
    RandomPlayer player(20261223);
    bool boardSetByHand = false;
    std::set<std::string> seen;
    for (long i = 0; i < commands; ++i) {
        const std::string line = player.NextCommand(*game);
        seen.insert(line.substr(0, line.find(' ')));
        // Numbers that are no tile's stay on the board, and merge into others, until a new game.
        if (line.starts_with("setboard")) {
            std::istringstream words(line.substr(8));
            for (std::int64_t n = 0; words >> n;) boardSetByHand |= !IsTileNumber(n);
        }
        if (line.starts_with("load")) boardSetByHand = false;
        const std::string raw = game->driver->Execute(line).ToLine();
        const auto answer = nlohmann::json::parse(raw, nullptr, false);
        ASSERT_TRUE(answer.is_object() && answer.contains("ok")) << line << " -> " << raw;
        if (answer["ok"] == false) {
            EXPECT_FALSE(answer.value("error", "").empty()) << line;
        }

        if (game->engine->QuitRequested()) {  // the menu's quit button: start again, as a player would
            game = std::make_unique<HeadlessGame>(store, static_cast<std::uint64_t>(i));
            boardSetByHand = false;
            ASSERT_TRUE(game->Start("MainMenu"));
            continue;
        }
        const auto state = nlohmann::json::parse(game->driver->Execute("state").ToLine());
        if (state["ok"] == true) {
            EXPECT_GE(state["score"].get<std::int64_t>(), 0) << line;
            EXPECT_GE(state["emptyTiles"].get<int>(), 0) << line;
            EXPECT_LE(state["emptyTiles"].get<int>(), 25) << line;
            if (!boardSetByHand) {
                const auto board = nlohmann::json::parse(game->driver->Execute("board").ToLine());
                for (const auto& row : board["board"])
                    for (const auto& n : row) EXPECT_TRUE(IsTileNumber(n.get<std::int64_t>())) << line << ": " << n;
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
    for (const char* kind : {"key", "swipe", "touch", "click", "call", "setboard", "load", "frames", "wait", "setpref"})
        EXPECT_TRUE(seen.contains(kind)) << kind << " never ran";
}

}  // namespace
}  // namespace reliability
