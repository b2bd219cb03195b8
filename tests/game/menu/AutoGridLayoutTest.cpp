// The auto grid's cell rule, and the grids of the shipped main menu that use it.
#include "game/menu/AutoGridLayout.h"
#include "tests/game/GameFixture.h"

namespace gametest {

TEST(AutoGridShape, FixesOneCountAndLetsTheOtherFollow) {
    struct Case {
        bool isColumn;
        int column, row, children;
        int columns, rows;
    };
    const Case cases[] = {
        {false, 1, 2, 5, 3, 2},  // rows fixed at 2: five children need three columns
        {true, 4, 1, 8, 4, 2},   {true, 4, 1, 9, 4, 3},  {true, 3, 1, 1, 3, 1},
        {true, 0, 1, 3, 1, 3},   // a fixed count of 0 counts as 1
        {false, 1, -2, 3, 3, 1}, {true, 1, 9, 4, 1, 4},  // the other field is ignored
        {true, 4, 1, 0, 4, 0},   {false, 1, 2, 0, 0, 2},
    };
    for (const auto& c : cases) {
        const auto shape = game::AutoGridShape(c.isColumn, c.column, c.row, c.children);
        EXPECT_EQ(shape.columns, c.columns) << c.isColumn << " " << c.column << " " << c.row << " " << c.children;
        EXPECT_EQ(shape.rows, c.rows) << c.isColumn << " " << c.column << " " << c.row << " " << c.children;
    }
}

// The cells, the spacing between them and the padding around them fill the rectangle exactly.
TEST(AutoGridCellSize, FillsTheRectangleWithSpacingAndPadding) {
    struct Case {
        int columns, rows;
        engine::Vec2 size, spacing;
        int left, right, top, bottom;
    };
    const Case cases[] = {
        {4, 2, {400, 200}, {10, 10}, 0, 0, 0, 0},
        {3, 2, {400, 200}, {10, 20}, 5, 15, 30, 10},
        {1, 5, {300, 640}, {0, 12}, 20, 20, 0, 40},
    };
    for (const Case& c : cases) {
        const auto cell = game::AutoGridCellSize({c.columns, c.rows}, c.size, c.spacing, c.left, c.right, c.top, c.bottom);
        EXPECT_GT(cell.x, 0);
        EXPECT_GT(cell.y, 0);
        EXPECT_FLOAT_EQ(c.left + c.columns * cell.x + (c.columns - 1) * c.spacing.x + c.right, c.size.x) << c.columns;
        EXPECT_FLOAT_EQ(c.top + c.rows * cell.y + (c.rows - 1) * c.spacing.y + c.bottom, c.size.y) << c.rows;
    }
    // Nothing to place: no division by zero.
    const auto cell = game::AutoGridCellSize({4, 0}, {400, 200}, {10, 10}, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(cell.y, 0);
}

class AutoGridFixture : public GameFixture {};

TEST_F(AutoGridFixture, TheSettingsRowsFillTheirGridAndANewRowMakesThemLower) {
    StartScene("MainMenu");
    auto* options = engine->FindPath("Canvas/SettingsPanel/Options");
    auto* grid = options->GetComponent<game::AutoGridLayout>();
    ASSERT_NE(grid, nullptr);
    options->Parent()->SetActive(true);
    Frames(1);
    const auto box = engine->WorldRect(*options);
    const int n = static_cast<int>(options->ChildCount());
    const float height = (box.height - static_cast<float>(n - 1) * grid->spacing.y) / static_cast<float>(n);
    for (size_t i = 0; i < options->ChildCount(); ++i) {
        const auto r = engine->WorldRect(*options->Child(i));
        EXPECT_FLOAT_EQ(r.width, box.width) << i;
        EXPECT_NEAR(r.height, height, 1e-3) << i;
    }
    // A child shown or not counts alike: an inactive new row still takes its share.
    auto row = std::make_unique<engine::GameObject>("Extra");
    row->SetActive(false);
    options->AddChild(std::move(row));
    Frames(1);
    EXPECT_NEAR(grid->cellSize.y, (box.height - static_cast<float>(n) * grid->spacing.y) / static_cast<float>(n + 1), 1e-3);
}

TEST_F(AutoGridFixture, TheMenuButtonsShareTheirRowEvenly) {
    StartScene("MainMenu");
    auto* actions = engine->FindPath("Canvas/MenuScreenPanel/Actions");
    ASSERT_NE(actions->GetComponent<game::AutoGridLayout>(), nullptr);
    const auto box = engine->WorldRect(*actions);
    float left = box.x;
    for (size_t i = 0; i < actions->ChildCount(); ++i) {
        const auto r = engine->WorldRect(*actions->Child(i));
        EXPECT_NEAR(r.x, left, 1e-3) << i;
        EXPECT_FLOAT_EQ(r.height, box.height);
        left = r.x + r.width + 24;
    }
    EXPECT_NEAR(left - 24, box.x + box.width, 1e-3);
}

}  // namespace gametest
