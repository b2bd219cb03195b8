// A screen wider than tall lays the scene out on the reference canvas turned on its side, with the
// landscape rectangles scene data gives; a control a finger uses grows to a finger's size.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using engine::Rect;
using engine::Vec2;

// A box with a landscape place (only its position and size: the rest is the upright rectangle's),
// a small button pinned by its top right corner and a small picture that takes no taps.
const char* Scene = R"({"objects": [
  {"name": "Box", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "pos": [100, 200], "size": [300, 400]},
   "landscapeRect": {"pos": [1000, 50], "size": [500, 250]}},
  {"name": "Small", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "pos": [-20, -20], "size": [60, 60]},
   "components": [{"type": "Image"}, {"type": "Button"}]},
  {"name": "Picture", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "pos": [0, 0], "size": [60, 60]},
   "components": [{"type": "Image"}]}
]})";

std::string WriteScene() {
    const auto file = std::filesystem::path(::testing::TempDir()) / "landscape_layout.json";
    std::ofstream(file) << Scene;
    return file.string();
}

Rect Laid(TestWorld& w, Vec2 screen, float pixelsPerPoint, const char* path) {
    w.backend.screen = screen;
    w.backend.pixelsPerPoint = pixelsPerPoint;
    w.Frames(1);
    return w.engine->WorldRect(w.Object(path));
}

TEST(LandscapeLayout, AWideScreenUsesTheCanvasOnItsSideAndTheLandscapeRectangles) {
    TestWorld w;
    w.Load(WriteScene());
    // Upright: 1080x1920, the box where its rectangle says.
    EXPECT_EQ(Laid(w, {1080, 1920}, 1, "Box"), (Rect{100, 200, 300, 400}));
    EXPECT_EQ(w.engine->Canvas(), (Vec2{1080, 1920}));
    // On its side: 1920x1080, the landscape place, anchors and pivot taken from the upright rectangle.
    EXPECT_EQ(Laid(w, {1920, 1080}, 1, "Box"), (Rect{1000, 50, 500, 250}));
    EXPECT_EQ(w.engine->Canvas(), (Vec2{1920, 1080}));
    EXPECT_FLOAT_EQ(w.engine->ReferenceScale(), 1);
    // Turned back, the upright place again; a square screen counts as upright.
    EXPECT_EQ(Laid(w, {1000, 1000}, 1, "Box"), (Rect{100, 200, 300, 400}));
    // An object without a landscape rectangle keeps its own, anchored to the wider canvas.
    EXPECT_EQ(Laid(w, {1920, 1080}, 1, "Picture"), (Rect{0, 0, 60, 60}));
    // On a screen wider than tall, reference units map as on the canvas on its side, centred.
    w.backend.screen = {1000, 540};
    EXPECT_FLOAT_EQ(w.engine->ReferenceScale(), 0.5f);
    EXPECT_EQ(w.engine->ScreenToReference({20, 0}), (Vec2{0, 0}));
    EXPECT_EQ(w.engine->ScreenToReference({500, 270}), (Vec2{960, 540}));
}

TEST(LandscapeLayout, ASceneWithoutLandscapeRectanglesKeepsTheUprightCanvasOnAWideScreen) {
    TestWorld w;
    w.Load("Controls");
    w.backend.screen = {1000, 960};
    w.Frames(1);
    EXPECT_EQ(w.engine->Canvas(), (Vec2{1080, 1920}));
    EXPECT_FLOAT_EQ(w.engine->ReferenceScale(), 0.5f);
}

TEST(LandscapeLayout, AControlSmallerThanAFingerGrowsAroundItsPivotAndAPictureDoesNot) {
    TestWorld w;
    w.Load(WriteScene());
    // 1080x1920 at one pixel a point: 60 units are 60 points, big enough.
    EXPECT_EQ(Laid(w, {1080, 1920}, 1, "Small"), (Rect{1000, 1840, 60, 60}));
    // 540x960 at three pixels a point: 0.5 pixels a unit, 44 points are 264 units; the top right
    // corner stays where it was.
    EXPECT_EQ(Laid(w, {540, 960}, 3, "Small"), (Rect{1060 - 264, 1900 - 264, 264, 264}));
    EXPECT_EQ(Laid(w, {540, 960}, 3, "Picture"), (Rect{0, 0, 60, 60}));
    // The driver's rect answers the grown control in points.
    const Rect r = w.engine->ScreenRect(w.Object("Small"));
    EXPECT_FLOAT_EQ(r.width / 3, 44);
    EXPECT_FLOAT_EQ(r.height / 3, 44);
}

}  // namespace
}  // namespace enginetest
