/*
 * Checks where a grid layout puts its children, first by calling the cell arithmetic directly and
 * then through whole engine frames on a loaded scene. The table-driven cases hand one child index,
 * a child count and a rectangle to CellRect and compare the cell it returns, with no scene
 * involved. The scene tests change objects or fields, run a frame so that the layout makes a pass,
 * and then read world rectangles. The last of them overrides the two sizing hooks to show that
 * cell sizes set there are used in the same frame's placing.
 */
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "engine/ui/GridLayoutGroup.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

using engine::Rect;

struct CellCase {
    // Becomes the gtest case name, so it has to be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    std::string startCorner, startAxis, childAlignment, constraint;
    Rect own;
    int count, index;
    Rect expected;
};

class CellRects : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellRects, PlaceChildrenFromTheStartCorner) {
    const CellCase& c = GetParam();
    engine::GridLayoutGroup grid;
    grid.cellSize = {100, 100};
    grid.startCorner = c.startCorner;
    grid.startAxis = c.startAxis;
    grid.childAlignment = c.childAlignment;
    grid.constraint = c.constraint;
    // One number serves both fixed constraints: three columns or three rows. Six children in three
    // rows make two columns, so in FixedRows child 2 starts the second row, at y 300 - 2 * 100 =
    // 100.
    grid.constraintCount = 3;
    EXPECT_EQ(grid.CellRect(c.index, c.count, c.own), c.expected);
}

// Three columns of 100-unit cells in a 300x200 rectangle (y up), six children.
const Rect Box{0, 0, 300, 200};
// The start corner and axis order the cells inside the block, and the alignment then places the
// block in the rectangle. For BlockCentred a 300x200 block in 500x400 leaves 100 on each side, so
// the first cell's lower edge is at 100 + 100 = 200.
INSTANTIATE_TEST_SUITE_P(
    Corners, CellRects,
    ::testing::Values(
        CellCase{"UpperLeftFirst", "UpperLeft", "Horizontal", "UpperLeft", "FixedColumnCount", Box, 6, 0, {0, 100, 100, 100}},
        CellCase{"UpperLeftSecond", "UpperLeft", "Horizontal", "UpperLeft", "FixedColumnCount", Box, 6, 1, {100, 100, 100, 100}},
        CellCase{"UpperLeftNextRow", "UpperLeft", "Horizontal", "UpperLeft", "FixedColumnCount", Box, 6, 3, {0, 0, 100, 100}},
        CellCase{"UpperRightFirst", "UpperRight", "Horizontal", "UpperLeft", "FixedColumnCount", Box, 6, 0, {200, 100, 100, 100}},
        CellCase{"UpperRightNextRow", "UpperRight", "Horizontal", "UpperLeft", "FixedColumnCount", Box, 6, 3, {200, 0, 100, 100}},
        CellCase{"LowerLeftFirst", "LowerLeft", "Horizontal", "UpperLeft", "FixedColumnCount", Box, 6, 0, {0, 0, 100, 100}},
        CellCase{"LowerLeftNextRow", "LowerLeft", "Horizontal", "UpperLeft", "FixedColumnCount", Box, 6, 4, {100, 100, 100, 100}},
        CellCase{"LowerRightFirst", "LowerRight", "Horizontal", "UpperLeft", "FixedColumnCount", Box, 6, 0, {200, 0, 100, 100}},
        CellCase{"ColumnsFirst", "UpperLeft", "Vertical", "UpperLeft", "FixedColumnCount", Box, 6, 1, {0, 0, 100, 100}},
        CellCase{"ColumnsFirstNextColumn", "UpperLeft", "Vertical", "UpperLeft", "FixedColumnCount", Box, 6, 2, {100, 100, 100, 100}},
        CellCase{"BlockCentred", "UpperLeft", "Horizontal", "MiddleCenter", "FixedColumnCount", {0, 0, 500, 400}, 6, 0, {100, 200, 100, 100}},
        CellCase{"BlockLowerRight", "UpperLeft", "Horizontal", "LowerRight", "FixedColumnCount", {0, 0, 500, 400}, 6, 5, {400, 0, 100, 100}},
        CellCase{"FlexibleFitsTheWidth", "UpperLeft", "Horizontal", "UpperLeft", "Flexible", {0, 0, 350, 200}, 6, 3, {0, 0, 100, 100}},
        CellCase{"FixedRows", "UpperLeft", "Horizontal", "UpperLeft", "FixedRowCount", {0, 0, 300, 300}, 6, 2, {0, 100, 100, 100}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(GridLayoutGroup, TheEnginePlacesActiveChildrenInCells) {
    TestWorld w;
    w.Load("Layout");
    w.Frames(1);
    // The board is 400x300 about the canvas centre: x 340..740, y 810..1110; padding 5 left, 7 top;
    // cells of 100 with 10 across and 20 down between them, three to a row.
    EXPECT_EQ(w.engine->WorldRect(w.Object("Board")), (Rect{340, 810, 400, 300}));
    // The top edge 1110 less padding 7 and cell height 100 gives y 1003; the next row is 100 + 20
    // lower, at 883.
    EXPECT_EQ(w.engine->WorldRect(w.Object("Board/C0")), (Rect{345, 1003, 100, 100}));
    EXPECT_EQ(w.engine->WorldRect(w.Object("Board/C1")), (Rect{455, 1003, 100, 100}));
    EXPECT_EQ(w.engine->WorldRect(w.Object("Board/C2")), (Rect{565, 1003, 100, 100})) << "the hidden child takes no cell";
    EXPECT_EQ(w.engine->WorldRect(w.Object("Board/C3")), (Rect{345, 883, 100, 100}));

    // Once active, the child takes the third cell by its place among its siblings, which pushes C2
    // to the start of the second row.
    w.Object("Board/Skipped").SetActive(true);
    w.Frames(1);
    EXPECT_EQ(w.engine->WorldRect(w.Object("Board/Skipped")), (Rect{565, 1003, 100, 100}));
    EXPECT_EQ(w.engine->WorldRect(w.Object("Board/C2")), (Rect{345, 883, 100, 100}));

    // The text fields are read again on each pass.
    w.Object("Board").GetComponent<engine::GridLayoutGroup>()->startCorner = "UpperRight";
    w.Frames(1);
    // The first child goes to the right end of the three-column block, x 345 + 2 * 110 = 565, not
    // to the board's own right edge, because the block stays aligned as before.
    EXPECT_EQ(w.engine->WorldRect(w.Object("Board/C0")), (Rect{565, 1003, 100, 100}));
}

TEST(GridLayoutGroup, ADerivedGroupSizesItsCellsBeforeThePlacing) {
    struct Sizing : engine::GridLayoutGroup {
        // The width has to be known by the time this runs, and the vertical hook copies its
        // result, so the order is horizontal, then vertical, then placing.
        void CalculateLayoutInputHorizontal() override { cellSize.x = LastRect().width / 4; }
        void CalculateLayoutInputVertical() override { cellSize.y = cellSize.x; }
    };
    TestWorld w;
    w.Load("Layout");
    // Fills the title's rectangle, 800x200 from (140, 260).
    auto grid = std::make_unique<GameObject>("Grid");
    grid->Rect.anchorMin = {0, 0};
    grid->Rect.anchorMax = {1, 1};
    grid->Rect.sizeDelta = {0, 0};
    // The reference stays good after the grid moves into the scene, since moving the unique_ptr
    // leaves the object at its address.
    auto& sizing = static_cast<Sizing&>(grid->AddComponent(std::make_unique<Sizing>()));
    sizing.constraint = "FixedColumnCount";
    sizing.constraintCount = 4;
    for (int i = 0; i < 4; ++i) grid->AddChild(std::make_unique<GameObject>("Cell" + std::to_string(i)));
    GameObject& placed = w.Object("Title").AddChild(std::move(grid));
    w.Frames(1);
    EXPECT_EQ(sizing.cellSize, (engine::Vec2{200, 200}));
    // The fourth cell starts at 140 + 3 * 200 = 740.
    EXPECT_EQ(w.engine->WorldRect(*placed.FindChild("Cell3")), (Rect{740, 260, 200, 200}));
}

}  // namespace
}  // namespace enginetest
