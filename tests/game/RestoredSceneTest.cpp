// The game's scenes set back to a restore point (the driver fuzzer starts every input there) play
// exactly as freshly loaded ones: the same answers to the same script, the same sounds and log.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using Lines = std::vector<std::string>;

struct SceneScripts {
    const char* scene;
    // Run between the point and the restore: it changes as much as it can without loading a scene.
    Lines mess;
    // Run on the fresh load and on the restored scene, answers compared.
    Lines play;
};

// GoogleTest finds this by its name and prints the scene for a failed case instead of the struct's
// bytes.
void PrintTo(const SceneScripts& s, std::ostream* os) {
    *os << s.scene;
}

class RestoredScene : public GameFixture, public ::testing::WithParamInterface<SceneScripts> {
protected:
    // Both loads have to begin alike: the store is emptied only after the engine is gone, so that
    // the saves it makes as it goes are wiped too, and StartScene uses the same default seed each
    // time.
    void Start(const std::string& scene) {
        driver.reset();
        engine.reset();
        prefs.DeleteAll();
        backend = engine::HeadlessBackend();
        StartScene(scene);
    }
    // Sounds and log lines are taken, not just read, so a later Run returns only its own. They
    // follow the answers, which puts all that is compared in one list.
    Lines Run(const Lines& script) {
        Lines out;
        for (auto& line : script) out.push_back(line + " -> " + driver->Execute(line).ToLine());
        for (auto& e : engine->TakeSoundEvents()) out.push_back(std::string(e.play ? "play " : "stop ") + e.clip);
        for (auto& l : log.TakeLines()) out.push_back("log " + l.text);
        return out;
    }
};

TEST_P(RestoredScene, PlaysTheScriptAsAFreshLoadDoes) {
    const SceneScripts& s = GetParam();
    Start(s.scene);
    // What loading itself played and logged is dropped, so fresh holds the script's effects alone.
    log.TakeLines();
    engine->TakeSoundEvents();
    const Lines fresh = Run(s.play);

    Start(s.scene);
    std::string why;
    ASSERT_TRUE(engine->SetRestorePoint(why)) << why;
    // The store and the backend belong to the fixture, so the test copies them here and puts them
    // back itself after RestoreToPoint.
    const WatchedStore prefsAtPoint = prefs;
    const engine::HeadlessBackend backendAtPoint = backend;
    // The second round starts from where the first one's play ended, which shows that the point
    // outlives a restore.
    for (int round = 0; round < 2; ++round) {
        Run(s.mess);
        ASSERT_TRUE(engine->RestoreToPoint()) << "round " << round;
        prefs = prefsAtPoint;
        backend = backendAtPoint;
        // Run has already taken the mess's own sounds and lines; this drops whatever restoring may
        // add.
        log.TakeLines();
        engine->TakeSoundEvents();
        EXPECT_EQ(Run(s.play), fresh) << "round " << round;
    }
}

// Each mess ends with a seed command, so random numbers have to come back too. The first sets Cash
// to 5000 and its play asks for pref Cash, where leftover coins would show. The scene's name
// becomes the case's name, so it has to be unique here.
INSTANTIATE_TEST_SUITE_P(
    Scenes, RestoredScene,
    ::testing::Values(
        SceneScripts{"MainScene",
                     {"setboard 2 2 4 4 0 8 8 2 2 0 4 4 16 16 0 2 2 8 8 0 32 32 4 4 0", "key left", "frames 20",
                      "setpref Cash int 5000", "call GameManager.ShowShopCenter", "frames 5",
                      "call PurchaseTiles.BuyEasyTile32", "frames 5", "call GameManager.HideShopCenter",
                      "call GameManager.PauseGame", "frames 3", "key up", "swipe 100 500 400 500 0.1", "frames 30",
                      "seed 99"},
                     {"board", "state", "key left", "frames 10", "board", "state", "key up", "frames 10", "board",
                      "call GameManager.ShowShopCenter", "frames 5", "call PurchaseTiles.BuyEasyTile32", "frames 5",
                      "messages", "call GameManager.HideShopCenter", "call GameManager.ShowInventory", "frames 5",
                      "objects", "pref Cash", "sounds", "state", "board"}},
        SceneScripts{"MainMenu",
                     {"click Canvas/MenuScreenPanel/Actions/SettingsButton", "frames 5",
                      "toggle Canvas/SettingsPanel/Options/MusicToggle off", "frames 5",
                      "click Canvas/SettingsPanel/CloseButton", "click Canvas/LevelSelector/RightArrow",
                      "click Canvas/LevelSelector/RightArrow", "frames 30", "seed 3"},
                     {"objects", "text Canvas/Title", "click Canvas/LevelSelector/RightArrow", "frames 10",
                      "click Canvas/MenuScreenPanel/Actions/SettingsButton", "frames 5",
                      "toggle Canvas/SettingsPanel/Options/MusicToggle off", "frames 5", "sounds", "objects",
                      "pref _language_index"}}),
    [](const ::testing::TestParamInfo<SceneScripts>& c) { return std::string(c.param.scene); });

}  // namespace
}  // namespace gametest
