// The main menu with a kept game, drawn by the window backend at a phone's size and on its side,
// in a left-to-right, a right-to-left and a Japanese text: Continue sits above Play, inside the
// screen and clear of every other control. The pictures stay in menu-shots/ to be looked at.
#include <gtest/gtest.h>

#include "tests/engine/backends/sdl/SdlTestSupport.h"
#include "game/board/KeptGame.h"

namespace engine {
namespace {

using namespace sdltest;

struct MenuCase {
    const char* language;
    int width, height;
};

class SdlMenuContinue : public ::testing::TestWithParam<MenuCase> {};

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_P(SdlMenuContinue, ContinueSitsAbovePlayInsideTheScreen) {
    const MenuCase& c = GetParam();
    Game game(c.width, c.height, {});
    ASSERT_TRUE(game.backend) << game.error;
    game::RegisterGameTypes(game.registry);
    game.prefs.SetString("_language", c.language);
    game.prefs.SetInt("HighScore", 123456);
    game.prefs.SetString(game::KeptGameKey, "v1 2048 40 1200000000000000000000004");
    ASSERT_TRUE(game.engine->LoadSceneNow("MainMenu"));
    game.backend->SetFixedStep(1.0 / 60);
    game.Frames(3);

    auto screen = [&](const char* path) {
        GameObject* object = game.engine->FindPath(path);
        EXPECT_NE(object, nullptr) << path;
        return object ? game.engine->ScreenRect(*object) : Rect{};
    };
    const Rect shown{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
    const Rect cont = screen("Canvas/MenuScreenPanel/StartButtons/ContinueButton");
    const Rect play = screen("Canvas/MenuScreenPanel/StartButtons/PlayButton");
    ASSERT_TRUE(game.engine->FindPath("Canvas/MenuScreenPanel/StartButtons/ContinueButton")->ActiveInHierarchy());
    EXPECT_GE(cont.x, 0);
    EXPECT_GE(cont.y, 0);
    EXPECT_LE(cont.x + cont.width, shown.width);
    EXPECT_LE(cont.y + cont.height, play.y) << "above Play (y down)";
    for (const char* other : {"Canvas/Title", "Canvas/HighScoreHUD", "Canvas/LevelSelector", "Canvas/MenuScreenPanel/Actions"}) {
        EXPECT_FALSE(Overlap(cont, screen(other))) << other;
        EXPECT_FALSE(Overlap(play, screen(other))) << other;
    }
    // A finger's worth of button even on the smallest screen: 120 reference units.
    EXPECT_GE(cont.height, 120 * game.engine->ReferenceScale() - 0.5f);

    std::filesystem::create_directories("menu-shots");
    const auto file = std::filesystem::path("menu-shots") /
                      (std::string("menu-continue-") + c.language + "-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
    std::string error;
    ASSERT_TRUE(game.backend->CaptureScreen(file, error)) << error;
    Picture picture;
    ASSERT_TRUE(ReadPng(file, picture));
    // Both buttons wear the accent colour at their middle's left edge, clear of their text.
    for (const Rect& button : {cont, play}) {
        const auto p = picture.At(static_cast<int>(button.x + button.width * 0.06f), static_cast<int>(button.y + button.height / 2));
        EXPECT_TRUE(Near(p, 0xb3, 0x4e, 0x15, 8)) << p.r << "," << p.g << "," << p.b;
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, SdlMenuContinue,
                         ::testing::Values(MenuCase{"en", 360, 640}, MenuCase{"ar", 360, 640}, MenuCase{"ja", 360, 640},
                                           MenuCase{"en", 640, 360}, MenuCase{"ar", 640, 360}, MenuCase{"ja", 640, 360}),
                         [](const auto& tested) {
                             return std::string(tested.param.language) + "_" + std::to_string(tested.param.width) + "x" +
                                    std::to_string(tested.param.height);
                         });

}  // namespace
}  // namespace engine
