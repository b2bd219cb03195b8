#include "engine/backends/sdl/SdlBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/backends/sdl/SdlPainter.h"
#include "tests/engine/backends/sdl/SdlTestSupport.h"
#include "engine/core/FrameStats.h"
#include "engine/ui/Label.h"

namespace engine {
namespace {

using namespace sdltest;
using Clock = std::chrono::steady_clock;

std::filesystem::path TempPng(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("karvo-sdl-" + std::to_string(::getpid()) + "-" + name + ".png");
}

struct ScreenCase {
    const char* name;
    int width, height;
    // Where the canvas starts and how wide it is, in pixels: the reference canvas letterboxed.
    float canvasX, canvasWidth;
};

using Corners = SdlPainter::Corners;
class SdlScreenshot : public ::testing::TestWithParam<std::tuple<ScreenCase, Corners>> {};

// Reference units (x from the left, y from the bottom) to a pixel of the picture.
Picture::Pixel AtReference(const Picture& p, const ScreenCase& c, float x, float y) {
    const float scale = c.canvasWidth / game::Canvas().x;
    const float top = (static_cast<float>(c.height) - game::Canvas().y * scale) / 2;
    return p.At(static_cast<int>(c.canvasX + x * scale), static_cast<int>(top + (game::Canvas().y - y) * scale));
}

TEST_P(SdlScreenshot, ShowsTheSceneScaledToFitTheWindow) {
    const auto& [c, corners] = GetParam();
    Game game(c.width, c.height);
    ASSERT_TRUE(game.backend) << game.error;
    ASSERT_TRUE(game.loaded);
    game.backend->Painter().SetCornerStyle(corners);
    game.backend->SetFixedStep(1.0 / 60);
    game.Frames(3);
    const auto file = TempPng(std::string(c.name) + (corners == Corners::Mesh ? "-mesh" : "-disc"));
    std::string error;
    ASSERT_TRUE(game.backend->CaptureScreen(file, error)) << error;
    Picture picture;
    ASSERT_TRUE(ReadPng(file, picture));
    std::filesystem::remove(file);

    EXPECT_EQ(picture.width, static_cast<int>(game.backend->ScreenSize().x));
    EXPECT_EQ(picture.height, static_cast<int>(game.backend->ScreenSize().y));
    EXPECT_EQ(picture.width, c.width);
    EXPECT_TRUE(picture.rgb);

    auto centre = picture.At(c.width / 2, c.height / 2);
    EXPECT_TRUE(Near(centre, 0x2a, 0x6f, 0xdb)) << centre.r << "," << centre.g << "," << centre.b;
    // The canvas background near its top left corner; outside the canvas, the draw list's clear colour.
    EXPECT_TRUE(Near(AtReference(picture, c, 20, 1900), 0xd9, 0xcb, 0xb5));
    if (c.canvasX >= 2) {
        EXPECT_TRUE(Near(picture.At(1, c.height / 2), 250, 245, 235));
    }
    if (c.height - c.canvasWidth * 16 / 9 >= 4) {
        EXPECT_TRUE(Near(picture.At(c.width / 2, 1), 250, 245, 235));
    }
    // A quarter-opaque black band over the background.
    EXPECT_TRUE(Near(AtReference(picture, c, 540, 1200), 0xd9 * 3 / 4, 0xcb * 3 / 4, 0xb5 * 3 / 4, 4));
    // The panel's rounded corner leaves its bounding box's corner pixel to the background.
    EXPECT_TRUE(Near(AtReference(picture, c, 242, 1108), 0xd9, 0xcb, 0xb5, 6));
    EXPECT_TRUE(Near(AtReference(picture, c, 250, 960), 0x2a, 0x6f, 0xdb));

    // Text was drawn: the white "4096" on its dark tile.
    int white = 0, tile = 0;
    for (float x = 924 - 80; x <= 924 + 80; x += 2)
        for (float y = 500 - 80; y <= 500 + 80; y += 2) {
            auto p = AtReference(picture, c, x, y);
            white += Near(p, 255, 255, 255, 30);
            tile += Near(p, 0x1d, 0x2b, 0x53, 3);
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(tile, 200);

    std::set<int> colours;
    for (size_t i = 0; i + 2 < picture.pixels.size(); i += 3)
        colours.insert(picture.pixels[i] << 16 | picture.pixels[i + 1] << 8 | picture.pixels[i + 2]);
    EXPECT_GT(colours.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Windows, SdlScreenshot,
                         ::testing::Combine(::testing::Values(ScreenCase{"portrait", 360, 640, 0, 360},
                                                              ScreenCase{"landscape", 640, 360, 218.75f, 202.5f},
                                                              ScreenCase{"tall", 300, 800, 0, 300}),
                                            ::testing::Values(Corners::Mesh, Corners::Disc)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) == Corners::Mesh ? "Mesh" : "Disc");
                         });

TEST(SdlBackend, CaptureBeforeAnyFrameIsAClearError) {
    Game game(200, 200, {});
    ASSERT_TRUE(game.backend) << game.error;
    std::string error;
    EXPECT_FALSE(game.backend->CaptureScreen(TempPng("early"), error));
    EXPECT_EQ(error, "nothing has been drawn yet");
    EXPECT_FALSE(game.backend->CaptureScreen("/nonexistent-folder/x.png", error));
}

TEST(SdlBackend, AnUnchangedFrameIsNeitherDrawnNorPresented) {
    Game game;
    ASSERT_TRUE(game.backend) << game.error;
    game.backend->SetFixedStep(1.0 / 60);
    game.Frames(3);
    const FrameStats& stats = *game.backend->Stats();
    const auto presented = stats.FramesPresented();
    EXPECT_GE(presented, 1);
    EXPECT_GE(stats.FirstPresentSeconds(), 0);
    game.Frames(5);
    EXPECT_EQ(stats.FramesPresented(), presented);
    EXPECT_FALSE(game.backend->DrewLastFrame());

    game.engine->FindPath("Canvas/Title")->GetComponent<Label>()->SetText("Changed");
    game.Frames(1);
    EXPECT_TRUE(game.backend->DrewLastFrame());
    EXPECT_EQ(stats.FramesPresented(), presented + 1);
    EXPECT_EQ(stats.FramesRun(), 9);
}

TEST(SdlBackend, AnIdleFrameWaitsForTheNextEventOrDueTime) {
    Game game;
    ASSERT_TRUE(game.backend) << game.error;
    SdlBackend& backend = *game.backend;
    game.backend->SetFixedStep(1.0 / 60);
    game.Frames(2);
    backend.SetFixedStep(0);
    Input input;

    // Window events may end a wait early and ask for a redraw; one of a few waits runs its time.
    double longest = 0, dtOfLongest = 0;
    for (int i = 0; i < 4 && longest < 0.25; ++i) {
        input.Clear();
        auto start = Clock::now();
        double dt = backend.BeginFrame(input, false, 0.3);
        double took = std::chrono::duration<double>(Clock::now() - start).count();
        if (took > longest) longest = took, dtOfLongest = dt;
        backend.Draw(game.engine->LastDrawList());
        backend.Present();
    }
    EXPECT_GE(longest, 0.25);
    EXPECT_GE(dtOfLongest, 0.25) << "a wait that ran its time advances the clock by it, so what was due then runs";
    EXPECT_LE(dtOfLongest, 0.35);

    std::thread pusher([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_LEFT;
        SDL_PushEvent(&e);
    });
    input.Clear();
    auto start = Clock::now();
    double dt = backend.BeginFrame(input, false, 20);
    pusher.join();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10);
    EXPECT_EQ(input.keysDown, std::vector<Key>{Key::Left});
    EXPECT_GT(dt, 0.05);
    EXPECT_LE(dt, 0.1);
}

// An answer that came on another thread wakes a game waiting for input; it is no input itself.
TEST(SdlBackend, WakeFromAnotherThreadEndsAnIdleWait) {
    Game game;
    ASSERT_TRUE(game.backend) << game.error;
    SdlBackend& backend = *game.backend;
    backend.SetFixedStep(1.0 / 60);
    game.Frames(2);
    backend.SetFixedStep(0);
    Input input;
    // Window events of the first frames end waits of their own: let them pass.
    for (int i = 0; i < 3; ++i) {
        input.Clear();
        backend.BeginFrame(input, false, 0.05);
    }
    std::thread waker([&backend] { backend.Wake(); });
    input.Clear();
    const auto start = Clock::now();
    backend.BeginFrame(input, false, 120);
    waker.join();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 60);
    EXPECT_TRUE(input.keysDown.empty());
    EXPECT_TRUE(input.touches.empty());
}

TEST(SdlBackend, DrivenFramesAdvanceByTheFixedStepWithoutWaiting) {
    Game game;
    ASSERT_TRUE(game.backend) << game.error;
    // Twenty hours of game time: a backend that waited out its steps could never finish within the
    // bound, which still holds for twenty drawn frames on a loaded machine.
    game.backend->SetFixedStep(3600);
    auto start = Clock::now();
    game.Frames(20);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 120);
    EXPECT_NEAR(game.engine->Time(), 20 * 3600.0, 1e-6);
}

TEST(SdlBackend, ScreenNeverSleepsSwitchesTheScreenSaver) {
    Game game(200, 200, {});
    ASSERT_TRUE(game.backend) << game.error;
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    game.engine->SetScreenNeverSleeps(true);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    game.engine->SetScreenNeverSleeps(false);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

}  // namespace
}  // namespace engine
