// The software renderer paints only what changed between frames; the window must still show
// every frame exactly as painting it whole would. Checked on the game screen, where tiles slide,
// merge and appear, labels count up and panels open over everything.
#include <gtest/gtest.h>

#include "engine/backends/sdl/SdlPainter.h"
#include "engine/backends/sdl/SdlTestSupport.h"
#include "game/GameTypes.h"
#include "game/board/GameManager.h"

namespace engine {
namespace {

using sdltest::Game;

TEST(SdlRepaint, PaintingOnlyTheChangedPartsShowsEveryFrameAsAWholePaintingWould) {
    Game game(270, 480, {});
    ASSERT_TRUE(game.backend) << game.error;
    ASSERT_EQ(game.backend->RendererName(), "software");
    game::RegisterGameTypes(game.registry);
    game.backend->SetFixedStep(1.0 / 60);
    ASSERT_TRUE(game.engine->LoadSceneNow("MainScene"));
    const Key keys[4] = {Key::Left, Key::Up, Key::Right, Key::Down};
    int compared = 0;
    std::vector<std::uint8_t> painted, whole;
    int w = 0, h = 0;
    std::string error;
    for (int frame = 0; frame < 360; ++frame) {
        if (frame % 10 == 0) game.engine->QueueKey(keys[(frame / 10) % 4]);
        if (auto* manager = game::GameManager::Instance) {
            if (frame == 250) manager->ShowShopCenter();
            if (frame == 280) manager->HideShopCenter();
        }
        game.engine->RunFrame();
        if (!game.backend->DrewLastFrame()) continue;
        ASSERT_TRUE(game.backend->ReadScreen(painted, w, h, error)) << error;
        game.backend->Painter().Paint(game.engine->LastDrawList());
        ASSERT_TRUE(game.backend->ReadScreen(whole, w, h, error)) << error;
        ++compared;
        if (painted == whole) continue;
        int x = 0, y = 0;
        for (size_t i = 0; i < painted.size(); ++i)
            if (painted[i] != whole[i]) {
                x = static_cast<int>(i / 3) % w;
                y = static_cast<int>(i / 3) / w;
                break;
            }
        FAIL() << "frame " << frame << ": pixel " << x << "," << y << " differs from a whole painting";
    }
    // Moves and their animations drew most of those frames.
    EXPECT_GT(compared, 150);
}

}  // namespace
}  // namespace engine
