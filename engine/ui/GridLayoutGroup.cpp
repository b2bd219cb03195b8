/*
 * Turns the group's settings into one rectangle per child. LayoutPass stores the group's rectangle
 * and the parsed text settings, and ChildRect then hands both to CellRect for each child. Cell
 * size, spacing, padding and the constraint count are read from the fields at each call.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

// The rectangle is stored before the two steps so that an override can size cells from it, and the
// settings are read after them so that changes made there count in this pass.
void GridLayoutGroup::LayoutPass(const Rect& own) {
    lastRect = own;
    CalculateLayoutInputHorizontal();
    CalculateLayoutInputVertical();
    lastPlacement = ReadPlacement();
}

// Unknown words leave the defaults: flexible, rows first, from the upper left. "MiddleCenter"
// gives 0.5 for both fx and fy.
GridLayoutGroup::Placement GridLayoutGroup::ReadPlacement() const {
    Placement placement;
    placement.fixedColumns = constraint == "FixedColumnCount";
    placement.fixedRows = !placement.fixedColumns && constraint == "FixedRowCount";
    placement.vertical = startAxis == "Vertical";
    placement.right = startCorner == "UpperRight" || startCorner == "LowerRight";
    placement.lower = startCorner == "LowerLeft" || startCorner == "LowerRight";
    if (childAlignment.find("Center") != std::string::npos) placement.fx = 0.5f;
    if (childAlignment.find("Right") != std::string::npos) placement.fx = 1;
    if (childAlignment.rfind("Middle", 0) == 0) placement.fy = 0.5f;
    if (childAlignment.rfind("Lower", 0) == 0) placement.fy = 1;
    return placement;
}

Rect GridLayoutGroup::CellRect(int index, int count, const Rect& own, const Placement& placement) const {
    const float innerW = own.width - static_cast<float>(paddingLeft + paddingRight);
    const float innerH = own.height - static_cast<float>(paddingTop + paddingBottom);
    const float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
    int columns, rows;
    if (placement.fixedColumns) {
        columns = std::max(1, constraintCount);
        // Division rounding up: 7 children in 3 columns need 3 rows.
        rows = std::max(1, (count + columns - 1) / columns);
    } else if (placement.fixedRows) {
        rows = std::max(1, constraintCount);
        columns = std::max(1, (count + rows - 1) / rows);
    } else {
        // The last column has no spacing after it, so one spacing is added to the width: 320 wide
        // with cells of 100 and spacing 10 gives 330 / 110, or 3 columns. The 0.001 keeps an exact
        // fit from losing a column to rounding.
        columns = stepX > 0 ? std::max(1, static_cast<int>(std::floor((innerW + spacing.x + 0.001f) / stepX))) : 1;
        rows = std::max(1, (count + columns - 1) / columns);
        if (placement.vertical) {
            rows = stepY > 0 ? std::max(1, static_cast<int>(std::floor((innerH + spacing.y + 0.001f) / stepY))) : 1;
            columns = std::max(1, (count + rows - 1) / rows);
        }
    }
    int col, row;
    if (placement.vertical) {
        row = index % rows;
        col = index / rows;
    } else {
        col = index % columns;
        row = index / columns;
    }
    // The starting corner only mirrors the order within the block; childAlignment decides where
    // the block sits.
    if (placement.right) col = columns - 1 - col;
    if (placement.lower) row = rows - 1 - row;

    const float blockW = static_cast<float>(columns) * cellSize.x + static_cast<float>(columns - 1) * spacing.x;
    const float blockH = static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
    const float left = own.x + static_cast<float>(paddingLeft) + (innerW - blockW) * placement.fx;
    const float top = own.y + own.height - static_cast<float>(paddingTop) - (innerH - blockH) * placement.fy;
    // y points up and a rectangle starts at its bottom edge, hence the extra cell height: with top
    // 500, cells of 100 and spacing 10, row 1 starts at 290.
    return {left + static_cast<float>(col) * stepX, top - static_cast<float>(row) * stepY - cellSize.y, cellSize.x,
            cellSize.y};
}

}  // namespace engine
