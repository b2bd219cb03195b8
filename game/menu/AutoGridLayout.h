#pragma once
// A grid whose cells fill its rectangle: scene data fixes the number of columns (m_IsColumn) or of
// rows, the other number follows from how many children the object has (active or not), and every
// layout pass sizes the cells so that the cells, the spacing and the padding fill the rectangle
// exactly. Placing the children is the engine's grid.
#include "engine/ui/GridLayoutGroup.h"

namespace game {

struct GridShape {
    int columns;
    int rows;
};
// Columns and rows for `children` cells; a fixed count below 2 counts as 1.
GridShape AutoGridShape(bool isColumn, int column, int row, int children);
// The cell size that makes `shape` fill a rectangle of `size` with the given spacing and padding.
engine::Vec2 AutoGridCellSize(GridShape shape, engine::Vec2 size, engine::Vec2 spacing, int paddingLeft,
                              int paddingRight, int paddingTop, int paddingBottom);

class AutoGridLayout : public engine::GridLayoutGroup {
public:
    bool m_IsColumn = false;
    int m_Column = 1;
    int m_Row = 1;

    void CalculateLayoutInputHorizontal() override;

    static void Describe(engine::TypeBuilder<AutoGridLayout>& t) {
        t.Inherit<engine::GridLayoutGroup>()
            .Field("m_IsColumn", &AutoGridLayout::m_IsColumn)
            .Field("m_Column", &AutoGridLayout::m_Column)
            .Field("m_Row", &AutoGridLayout::m_Row);
    }
};

}  // namespace game
