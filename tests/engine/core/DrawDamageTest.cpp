/*
 * Checks that Damage, given two draw lists, returns pixel rectangles that hold every difference
 * between their pictures without repainting much more. Hand-made edits of a small board bound the
 * repainted area, and random scenes are rasterized before and after to compare real pixels with
 * the parts. Further tests cover numbers that can't be drawn, runs past the comparison limit, and
 * LastCovering, which tells from which command a part has to be painted.
 */
#include "engine/core/DrawDamage.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "engine/core/Rasterizer.h"

namespace engine {
namespace {

constexpr int W = 200, H = 300;

// The default colour is opaque and the default corners are square, which the covering test relies
// on for its backdrop.
DrawCommand Box(float x, float y, float w, float h, Color c = {0.2f, 0.4f, 0.6f, 1}, float radius = 0) {
    return DrawRect{{x, y, w, h}, c, radius};
}

// The rectangle is 40 by 20 whatever the text, so a text edit leaves the command's bounds as they
// were.
DrawCommand Caption(float x, float y, const std::string& text) {
    DrawText t;
    t.rect = {x, y, 40, 20};
    t.text = text;
    t.fontSize = 16;
    return t;
}

// Right and bottom edges are exclusive: a part at x 10 with width 5 holds pixels 10 to 14.
bool Covered(const std::vector<PixelRect>& parts, int x, int y) {
    for (const auto& r : parts)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
    return false;
}

// Overlapping parts are counted twice, so the area limits also catch pixels that would be painted
// more than once.
long long AreaOf(const std::vector<PixelRect>& parts) {
    long long a = 0;
    for (const auto& r : parts) a += r.Area();
    return a;
}

// A board of tiles over a backdrop, with a caption on each.
DrawList Board() {
    DrawList list;
    list.commands.push_back(Box(10, 10, 180, 180, {0.8f, 0.8f, 0.8f, 1}, 8));
    // Tile i is command 1 + 2i and its caption the one after it, with the backdrop at 0 and the
    // score at 19. The edits below count on this: command 9 is tile 4, at 80,80, and command 17 is
    // tile 8, at 140,140.
    for (int i = 0; i < 9; ++i) {
        const float x = 20 + 60 * static_cast<float>(i % 3), y = 20 + 60 * static_cast<float>(i / 3);
        list.commands.push_back(Box(x, y, 40, 40, {0.9f, 0.5f, 0.1f, 1}, 4));
        list.commands.push_back(Caption(x, y + 10, std::to_string(i)));
    }
    list.commands.push_back(Caption(20, 250, "Score"));
    return list;
}

TEST(DrawDamage, CoversWhatChangedAndLittleElse) {
    const DrawList board = Board();
    struct Case {
        const char* what;
        std::function<void(DrawList&)> edit;
        bool whole;          // the whole screen is expected
        long long maxArea;   // otherwise at most this much
    };
    // The limits allow a pixel of margin on each side of a box, so a 40 pixel tile may cost 42 *
    // 42, and a moved one twice that for its old and new places. A caption gets 7 pixels a side.
    const Case cases[] = {
        {"nothing changed", [](DrawList&) {}, false, 0},
        {"the clear colour changed", [](DrawList& l) { l.clear = {0, 0, 0, 1}; }, true, 0},
        {"a tile moved one cell",
         [](DrawList& l) { std::get<DrawRect>(l.commands[1]).rect.x += 60; }, false, 2 * 42 * 42 + 200},
        {"a caption's text changed", [](DrawList& l) { std::get<DrawText>(l.commands.back()).text = "Best"; }, false,
         (40 + 2 * 7) * (20 + 2 * 7)},
        {"a tile appeared between others",
         [](DrawList& l) { l.commands.insert(l.commands.begin() + 5, Box(140, 140, 10, 10)); }, false, 12 * 12},
        {"a tile went away", [](DrawList& l) { l.commands.erase(l.commands.begin() + 9); }, false, 42 * 42},
        {"two tiles far apart changed",
         [](DrawList& l) {
             // The first and last tiles, at opposite corners of the board. One rectangle around
             // both would be at least 160 * 160 = 25600 pixels, far over the limit of 3528, so
             // they must come back as separate parts.
             std::get<DrawRect>(l.commands[1]).color.r = 0;
             std::get<DrawRect>(l.commands[17]).color.g = 0;
         },
         false, 2 * 42 * 42},
        {"the backdrop under everything changed",
         [](DrawList& l) { std::get<DrawRect>(l.commands[0]).color.b = 0.1f; }, false, 182 * 182},
        {"a full-screen panel opened", [](DrawList& l) { l.commands.push_back(Box(0, 0, W, H, {0, 0, 0, 0.5f})); },
         true, 0},
    };
    for (const auto& c : cases) {
        DrawList after = board;
        c.edit(after);
        const auto parts = Damage(board, after, W, H);
        if (c.whole) {
            ASSERT_EQ(parts.size(), 1u) << c.what;
            EXPECT_EQ(parts[0], (PixelRect{0, 0, W, H})) << c.what;
            continue;
        }
        // For a case that isn't whole, a limit of 0 means no parts at all.
        if (c.maxArea == 0) {
            EXPECT_TRUE(parts.empty()) << c.what;
            continue;
        }
        EXPECT_FALSE(parts.empty()) << c.what;
        EXPECT_LE(AreaOf(parts), c.maxArea) << c.what;
        for (const auto& p : parts) {
            EXPECT_GE(p.x, 0) << c.what;
            EXPECT_GE(p.y, 0) << c.what;
            EXPECT_LE(p.x + p.width, W) << c.what;
            EXPECT_LE(p.y + p.height, H) << c.what;
        }
    }
}

// Random scenes and random edits of them: every pixel that differs between the two pictures lies
// in a damaged part, and the parts stay within the limit.
TEST(DrawDamage, EveryChangedPixelIsInADamagedPart) {
    // These hide the file's larger W and H inside this test.
    constexpr int W = 100, H = 120;
    // A fixed seed, so a failing round comes back when the same build is run again.
    std::mt19937 rng(5);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Boxes may start off the screen or run past its edges, be thinner than a pixel, and have a
    // radius larger than half their side.
    auto anyBox = [&] {
        return Box(uniform(-20, W), uniform(-20, H), uniform(0.3f, 40), uniform(0.3f, 40),
                   {uniform(0, 1), uniform(0, 1), uniform(0, 1), uniform(0.2f, 1)}, uniform(0, 12));
    };
    DamageLimits limits;
    limits.maxRects = 4;
    for (int round = 0; round < 200; ++round) {
        DrawList before;
        const int count = 1 + static_cast<int>(rng() % 24);
        for (int i = 0; i < count; ++i) before.commands.push_back(anyBox());
        DrawList after = before;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            auto& cmds = after.commands;
            // Erasing can empty the list, and a modulo by zero must not happen; index 0 is still a
            // valid place to insert.
            const size_t at = cmds.empty() ? 0 : rng() % cmds.size();
            switch (rng() % 5) {
            case 0: cmds.insert(cmds.begin() + static_cast<std::ptrdiff_t>(at), anyBox()); break;
            case 1:
                if (!cmds.empty()) cmds.erase(cmds.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 2:
                if (!cmds.empty()) std::get<DrawRect>(cmds[at]).rect.x += uniform(-30, 30);
                break;
            case 3:
                // Swapping neighbours changes the picture only where they overlap, through drawing
                // order alone. The last command has no next one and stays put.
                if (at + 1 < cmds.size()) std::swap(cmds[at], cmds[at + 1]);
                break;
            default:
                if (!cmds.empty()) std::get<DrawRect>(cmds[at]).color.a = uniform(0, 1);
                break;
            }
        }
        const auto parts = Damage(before, after, W, H, limits);
        ASSERT_LE(parts.size(), 4u);
        const auto a = RasterizeShapes(before, W, H), b = RasterizeShapes(after, W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Three values a pixel, row after row: pixel 2,1 starts at (1 * 100 + 2) * 3 =
                // 306.
                const size_t i = (static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 3;
                if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
                    ASSERT_TRUE(Covered(parts, x, y)) << "round " << round << ": pixel " << x << "," << y
                                                      << " changed outside the damage";
                }
            }
    }
}

TEST(DrawDamage, CommandsThatDrawNothingOrReachFarOffScreenAreSafe) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    DrawList before, after;
    // Neither box can be drawn, one for its NaN position and one for its infinite width.
    before.commands = {Box(nan, 0, 10, 10), Box(0, 0, inf, 10)};
    // Reaches from -1e30 to 1e30, far past what an int holds, yet the damage must come out as
    // exactly the screen.
    after.commands = {Box(-1e30f, -1e30f, 2e30f, 2e30f, {1, 0, 0, 1})};
    EXPECT_EQ(Damage(before, after, W, H), (std::vector<PixelRect>{{0, 0, W, H}}));
    // A NaN never equals itself: such a list counts as changed but damages nothing it can't draw.
    EXPECT_TRUE(Damage(before, before, W, H).empty());
    EXPECT_TRUE(Damage(before, after, 0, 0).empty());
}

TEST(DrawDamage, RunsTooLongToCompareCountAsChangedWhole) {
    DrawList before, after;
    for (int i = 0; i < 30; ++i) before.commands.push_back(Box(static_cast<float>(i), 0, 1, 1));
    after = before;
    // Only the two ends change; the 28 commands between them stay equal.
    std::get<DrawRect>(after.commands.front()).color.r = 0;
    std::get<DrawRect>(after.commands.back()).color.r = 0;
    DamageLimits limits;
    // The run from first to last change is 30 commands long, three times this limit.
    limits.maxCompared = 10;
    const auto parts = Damage(before, after, W, H, limits);
    ASSERT_EQ(parts.size(), 1u);
    // Every command from the first change to the last, not only the two that changed.
    EXPECT_EQ(parts[0], (PixelRect{0, 0, 31, 2}));
}

// A part starts at the last opaque rectangle whose solid middle holds it: nothing drawn before
// shows there. Translucent ones and rounded corners don't hide what is under them.
TEST(DrawDamage, PaintingAPartStartsAtTheLastRectangleThatHidesIt) {
    DrawList list;
    // The rounded box, command 1, spans 10 to 110 with a radius of 20, so its full-width band runs
    // from y 30 to 90. Command 4 lies past W and still counts, as LastCovering is given no screen
    // size.
    list.commands = {Box(0, 0, W, H), Box(10, 10, 100, 100, {1, 1, 1, 1}, 20), Caption(20, 20, "x"),
                     Box(10, 10, 100, 100, {1, 1, 1, 0.99f}), Box(200, 200, 50, 50)};
    struct Case {
        PixelRect part;
        std::optional<size_t> first;
    } cases[] = {
        {{40, 40, 10, 10}, 1},    // inside the rounded one's middle; the translucent one above blends
        {{10, 10, 8, 8}, 0},      // in its corner: the backdrop shows through
        {{10, 40, 100, 10}, 1},   // across its middle band, edge to edge
        {{5, 40, 10, 10}, 0},     // past its edge
        {{210, 210, 10, 10}, 4},  // the last one
        {{-5, 0, 10, 10}, std::nullopt},  // off the screen: nothing covers it, the clear colour shows
    };
    for (const auto& c : cases) EXPECT_EQ(LastCovering(list, c.part), c.first) << c.part.x << "," << c.part.y;
    // FillsWhole looks at the shape only: it holds for the translucent command 3, which
    // LastCovering passes over for this same part.
    EXPECT_TRUE(FillsWhole(std::get<DrawRect>(list.commands[3]), {40, 40, 10, 10}));
}

}  // namespace
}  // namespace engine
