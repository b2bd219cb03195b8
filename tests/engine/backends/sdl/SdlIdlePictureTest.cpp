// A window that sleeps while nothing needs a frame must show the scene as it is when it falls
// asleep. After each driven step the real game runs in a window until its loop would wait for
// input; then the window's pixels, as presented, must equal a painting of the picture the scene
// makes at that moment. Steps that change the scene after a frame has drawn (a scene loaded at
// the frame's end, a routine at the end of the frame, a note shown from a service's answer, a
// handler called between frames) are among them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/backends/sdl/SdlPainter.h"
#include "tests/engine/backends/sdl/SdlTestSupport.h"
#include "engine/core/PngWriter.h"
#include "engine/driver/Driver.h"
#include "game/GameTypes.h"
#include "game/board/GameManager.h"
#include "game/social/PlatformNotes.h"
#include "platform/portable/ClipboardSendIntent.h"
#include "platform/desktop/DesktopShareSheet.h"
#include "platform/testing/FakeServices.h"
#include "platform/testing/FakeSocialServices.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct WindowSize {
    const char* name;
    int width, height;
};

// A portrait window, and one wider than tall, where the canvas stands between bands.
class SdlIdlePicture : public ::testing::TestWithParam<WindowSize> {
protected:
    SdlIdlePicture() : game(GetParam().width, GetParam().height, {}) {
        game::RegisterGameTypes(game.registry);
        social.FillInto(fakes.services);
        // The desktop's own sharing: the invitation to the clipboard, the picture kept where it
        // was written, each with its note on screen.
        fakes.services.sendIntent = &sendIntent;
        fakes.services.shareSheet = &shareSheet;
    }
    ~SdlIdlePicture() override {
        driver.reset();
        game.engine.reset();
    }

    void Start() {
        ASSERT_TRUE(game.backend) << game.error;
        ASSERT_EQ(game.backend->RendererName(), "software");
        // Frames as a player's would be, only without real waiting between them.
        game.backend->SetFixedStep(1.0 / 60);
        platform::Attach(*game.engine, fakes.services);
        running = game.engine.get();
        driver = std::make_unique<Driver>(*game.engine);
        game::AddGameDriverCommands(*driver);
        ASSERT_TRUE(game.engine->LoadSceneNow("MainMenu"));
        game.engine->RunFrame();
    }

    // A player's tap on the object's middle: the finger down in one frame, up in the next.
    std::vector<std::string> Tap(const std::string& path) {
        const GameObject* object = game.engine->FindPath(path);
        if (!object) return {"tap: no object " + path};
        const Rect r = game.engine->ScreenRect(*object);
        const std::string at = std::to_string(r.x + r.width / 2) + " " +
                               std::to_string(game.backend->ScreenSize().y - (r.y + r.height / 2));
        return {"touch began " + at, "touch ended " + at};
    }

    // Frames as the loop runs them, until nothing is left to do or due. Wherever the loop would
    // fall asleep, waiting for input or for a routine due later, the window must show the scene.
    void Step(const std::string& name, const std::vector<std::string>& commands = {}) {
        SCOPED_TRACE(name);
        fellAsleep = 0;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (i > 0) game.engine->RunFrame();
            const Answer answer = driver->Execute(commands[i]);
            ASSERT_TRUE(answer.ok) << commands[i] << ": " << answer.error;
        }
        for (int frame = 0; frame < 600; ++frame) {
            if (!game.engine->NeedsFrame() && game.backend->PlacesToPaintAgain().empty()) {
                if (!ShowsTheScene(name, fellAsleep++ == 0)) return;
                if (!std::isfinite(game.engine->NextDueIn())) return;
            }
            game.engine->RunFrame();
        }
        FAIL() << "the game never went idle";
    }

    // The window as presented against a painting of the scene now; both kept on a difference.
    // With KARVO_IDLE_SHOTS=FOLDER the window as it first fell asleep after each step is kept
    // there too, for a person to look at.
    bool ShowsTheScene(const std::string& name, bool first) {
        std::vector<std::uint8_t> shown, expected;
        int w = 0, h = 0;
        std::string error;
        EXPECT_TRUE(game.backend->ReadScreen(shown, w, h, error)) << error;
        ++sleeps;
        const char* keep = std::getenv("KARVO_IDLE_SHOTS");
        if (keep && first)
            WritePngRgb(fs::path(keep) / (std::string(GetParam().name) + "-" + name + ".png"), shown.data(), w, h, error);
        game.backend->Painter().Paint(game.engine->PictureNow());
        EXPECT_TRUE(game.backend->ReadScreen(expected, w, h, error)) << error;
        // The window holds what it presented again: the next frame paints only what changes.
        game.backend->Painter().Paint(game.engine->LastDrawList());
        const auto at = FirstDifference(shown, expected, w);
        if (!at) return true;
        const fs::path folder = keep ? fs::path(keep) : fs::temp_directory_path();
        const std::string file = std::string(GetParam().name) + "-" + name;
        WritePngRgb(folder / (file + "-shown.png"), shown.data(), w, h, error);
        WritePngRgb(folder / (file + "-scene.png"), expected.data(), w, h, error);
        ADD_FAILURE() << "asleep at frame " << game.engine->FrameCount() << " with pixel " << at->first << ","
                      << at->second << " not showing the scene; pictures in " << folder.string();
        return false;
    }
    static std::optional<std::pair<int, int>> FirstDifference(const std::vector<std::uint8_t>& a,
                                                              const std::vector<std::uint8_t>& b, int width) {
        for (size_t i = 0; i < a.size() && i < b.size(); i += 3)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
                return std::make_pair(static_cast<int>(i / 3) % width, static_cast<int>(i / 3) / width);
        if (a.size() != b.size()) return std::make_pair(0, 0);
        return std::nullopt;
    }

    sdltest::Game game;
    platform::FakeServices fakes;
    platform::FakeSocialServices social;
    Engine* running = nullptr;
    platform::Note note = [this](std::string_view key, std::string_view detail) {
        if (running) game::ShowPlatformNote(*running, key, detail);
    };
    platform::ClipboardSendIntent sendIntent{[](const std::string&) { return true; }, note};
    platform::DesktopShareSheet shareSheet{platform::Launcher{}, note};
    std::unique_ptr<Driver> driver;
    int sleeps = 0;
    int fellAsleep = 0;  // in this step
};

const char* Rows = "SettingsPanel/Card/Rows";
// Every tile differs from its neighbours; the move right fills the last cell and ends the game.
const char* LastMove = "setboard 8 16 8 16 0 32 64 32 64 32 64 32 64 32 64 32 64 32 64 32 64 32 64 32 64";

TEST_P(SdlIdlePicture, AfterEveryDrivenStepTheSleepingWindowShowsTheSceneAsItIs) {
    Start();
    Step("menu");
    Step("menu-share", Tap("Canvas/MenuScreenPanel/Actions/ShareButton"));
    Step("menu-settings", Tap("Canvas/MenuScreenPanel/Actions/SettingsButton"));
    Step("menu-settings-closed", Tap("Canvas/SettingsPanel/CloseButton"));
    Step("play", Tap("Canvas/MenuScreenPanel/StartButtons/PlayButton"));
    Step("move", {"key left"});
    Step("menu-asked", Tap("Canvas/ButtonRow/MenuButton"));
    Step("menu-left", Tap("AlertDialogPanel/Card/ConfirmButton"));
    Step("play-again", Tap("Canvas/MenuScreenPanel/StartButtons/PlayButton"));
    Step("settings", Tap("Canvas/ButtonRow/SettingsButton"));
    Step("language", {std::string("select ") + Rows + "/LanguageRow/Dropdown 1"});
    Step("shop", Tap("Canvas/ButtonRow/ShopButton"));
    Step("shop-closed", Tap("ShopCenterPanel/Card/CloseButton"));
    Step("last-board", {LastMove});
    Step("game-over", {"key right"});
    ASSERT_TRUE(game::GameManager::Instance && game::GameManager::Instance->isGameOver);
    Step("share-picture", Tap("GameOverPanel/Card/ShareHighScoreButton"));
    EXPECT_GT(sleeps, 19);
}

INSTANTIATE_TEST_SUITE_P(Windows, SdlIdlePicture,
                         ::testing::Values(WindowSize{"portrait", 270, 480}, WindowSize{"landscape", 480, 270}),
                         [](const ::testing::TestParamInfo<WindowSize>& size) { return std::string(size.param.name); });

}  // namespace
}  // namespace engine
