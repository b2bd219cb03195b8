// The software renderer paints only what changed between frames; the window must still show
// every frame exactly as painting it whole would. Checked on the game screen, where tiles slide,
// merge and appear, labels count up and panels open over everything.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "engine/backends/sdl/SdlPainter.h"
#include "engine/backends/sdl/SdlTextCache.h"
#include "tests/engine/backends/sdl/SdlTestSupport.h"
#include "game/GameTypes.h"
#include "game/board/GameManager.h"

namespace engine {
namespace {

using sdltest::Game;

// The first pixel where two pictures differ outside `skip`, or nothing.
std::optional<std::pair<int, int>> FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                                   int width, const std::vector<PixelRect>& skip = {}) {
    for (size_t i = 0; i < a.size() && i < b.size(); i += 3) {
        if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
        const int x = static_cast<int>(i / 3) % width, y = static_cast<int>(i / 3) / width;
        bool skipped = false;
        for (const auto& r : skip) skipped |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        if (!skipped) return std::make_pair(x, y);
    }
    return std::nullopt;
}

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
    SdlTextCache& texts = game.backend->TextCache();
    const auto scaledBefore = texts.DrawnScaled();
    auto paintWhole = [&] {
        game.backend->Painter().Paint(game.engine->LastDrawList());
        ASSERT_TRUE(game.backend->ReadScreen(whole, w, h, error)) << error;
    };
    for (int frame = 0; frame < 360; ++frame) {
        if (frame % 10 == 0) game.engine->QueueKey(keys[(frame / 10) % 4]);
        if (auto* manager = game::GameManager::Instance) {
            if (frame == 250) manager->ShowShopCenter();
            if (frame == 280) manager->HideShopCenter();
        }
        game.engine->RunFrame();
        if (!game.backend->DrewLastFrame()) continue;
        ASSERT_TRUE(game.backend->ReadScreen(painted, w, h, error)) << error;
        // Texts still changing size are drawn scaled there; the next frame paints them sharp.
        const std::vector<PixelRect> scaled = game.backend->PlacesToPaintAgain();
        paintWhole();
        ++compared;
        if (auto at = FirstDifference(painted, whole, w, scaled))
            FAIL() << "frame " << frame << ": pixel " << at->first << "," << at->second << " differs from a whole painting";
    }
    // Moves and their animations drew most of those frames, with tiles growing from nothing.
    EXPECT_GT(compared, 150);
    EXPECT_GT(texts.DrawnScaled(), scaledBefore);

    // Played on with nothing painted whole in between: once all is still, the texts last drawn
    // scaled have been painted again, and all of it is sharp.
    for (int frame = 0; frame < 60; ++frame) {
        if (frame % 6 == 0) game.engine->QueueKey(keys[(frame / 6) % 4]);
        game.engine->RunFrame();
    }
    for (int i = 0; i < 30; ++i) game.engine->RunFrame();
    EXPECT_TRUE(game.backend->PlacesToPaintAgain().empty());
    ASSERT_TRUE(game.backend->ReadScreen(painted, w, h, error)) << error;
    paintWhole();
    if (auto at = FirstDifference(painted, whole, w))
        FAIL() << "at rest, pixel " << at->first << "," << at->second << " differs from a whole painting";
}


TEST(SdlRepaint, ATextLeftAtANewSizeIsDrawnSharpInTheNextFrame) {
    Game game(300, 200, {});
    ASSERT_TRUE(game.backend) << game.error;
    SdlBackend& backend = *game.backend;
    DrawList list;
    DrawText caption;
    caption.rect = {20, 40, 200, 60};
    caption.text = "2048";
    caption.fontSize = 40;
    caption.minFontSize = 20;
    caption.bestFit = true;
    caption.color = {0, 0, 0, 1};
    list.commands.push_back(caption);
    backend.Draw(list);
    const auto built = backend.TextCache().TexturesBuilt();

    // Shrunk with its box, as an animation leaves it.
    auto& shrunk = std::get<DrawText>(list.commands[0]);
    shrunk.rect = {20, 40, 180, 54};
    shrunk.fontSize = 36;
    shrunk.minFontSize = 18;
    backend.Draw(list);
    EXPECT_EQ(backend.TextCache().TexturesBuilt(), built) << "drawn from the larger texture, scaled";
    ASSERT_FALSE(backend.PlacesToPaintAgain().empty());

    backend.Draw(list);
    EXPECT_TRUE(backend.DrewLastFrame()) << "the same list, drawn again for the scaled text";
    EXPECT_EQ(backend.TextCache().TexturesBuilt(), built + 1);
    EXPECT_TRUE(backend.PlacesToPaintAgain().empty());
    std::vector<std::uint8_t> painted, whole;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(backend.ReadScreen(painted, w, h, error)) << error;
    backend.Painter().Paint(list);
    ASSERT_TRUE(backend.ReadScreen(whole, w, h, error)) << error;
    if (auto at = FirstDifference(painted, whole, w))
        FAIL() << "pixel " << at->first << "," << at->second << " differs from a whole painting";
    backend.Draw(list);
    EXPECT_FALSE(backend.DrewLastFrame()) << "then nothing is left to draw";
}

}  // namespace
}  // namespace engine
