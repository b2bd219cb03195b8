#include "game/menu/AutoGridLayout.h"

#include "engine/core/GameObject.h"

namespace game {

GridShape AutoGridShape(bool isColumn, int column, int row, int children) {
    // Ceiling of children / fixed, in whole numbers: the same as the real division rounded up.
    auto following = [children](int fixed) { return children <= 0 ? 0 : (children + fixed - 1) / fixed; };
    if (isColumn) {
        const int columns = column < 2 ? 1 : column;
        return {columns, following(columns)};
    }
    const int rows = row < 2 ? 1 : row;
    return {following(rows), rows};
}

engine::Vec2 AutoGridCellSize(GridShape shape, engine::Vec2 size, engine::Vec2 spacing, int paddingLeft,
                              int paddingRight, int paddingTop, int paddingBottom) {
    // With no child the free count is 0: the cells keep a size of 0 rather than a division by zero.
    auto cell = [](float extent, int count, float gap, int padding) {
        if (count <= 0) return 0.0f;
        return (extent - static_cast<float>(count - 1) * gap - static_cast<float>(padding)) / static_cast<float>(count);
    };
    return {cell(size.x, shape.columns, spacing.x, paddingLeft + paddingRight),
            cell(size.y, shape.rows, spacing.y, paddingTop + paddingBottom)};
}

void AutoGridLayout::CalculateLayoutInputHorizontal() {
    GridLayoutGroup::CalculateLayoutInputHorizontal();
    const int children = static_cast<int>(gameObject().ChildCount());
    const GridShape shape = AutoGridShape(m_IsColumn, m_Column, m_Row, children);
    cellSize = AutoGridCellSize(shape, {lastRect.width, lastRect.height}, spacing, paddingLeft, paddingRight, paddingTop,
                                paddingBottom);
}

}  // namespace game
