#pragma once
// Places its object's children in a grid of equal cells. Each layout pass runs
// CalculateLayoutInputHorizontal, CalculateLayoutInputVertical, then places the children; a
// derived group may override the first step to size its cells.
#include "engine/core/TypeRegistry.h"

namespace engine {

class GridLayoutGroup : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    // "UpperLeft", "UpperRight", "LowerLeft" or "LowerRight".
    std::string startCorner = "UpperLeft";
    // "Horizontal" fills rows first, "Vertical" columns first.
    std::string startAxis = "Horizontal";
    // Where the block of cells sits in the rectangle: "UpperLeft", "MiddleCenter", ...
    std::string childAlignment = "UpperLeft";
    // "Flexible", "FixedColumnCount" or "FixedRowCount".
    std::string constraint = "Flexible";
    int constraintCount = 2;

    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    // One whole pass over the children, given the group's rectangle in reference units.
    void LayoutPass(const Rect& own);
    // Where child i of n goes, y up, for a group with the given rectangle.
    Rect CellRect(int index, int count, const Rect& own) const { return CellRect(index, count, own, ReadPlacement()); }
    // The group's rectangle as of the last layout pass.
    const Rect& LastRect() const { return lastRect; }

    bool ArrangesChildren() const override { return true; }
    void BeginArrange(const Rect& own) override { LayoutPass(own); }
    Rect ChildRect(int index, int count, const Rect&) const override { return CellRect(index, count, lastRect, lastPlacement); }

    static void Describe(TypeBuilder<GridLayoutGroup>& t) {
        t.Field("cellSize", &GridLayoutGroup::cellSize)
            .Field("spacing", &GridLayoutGroup::spacing)
            .Field("paddingLeft", &GridLayoutGroup::paddingLeft)
            .Field("paddingRight", &GridLayoutGroup::paddingRight)
            .Field("paddingTop", &GridLayoutGroup::paddingTop)
            .Field("paddingBottom", &GridLayoutGroup::paddingBottom)
            .Field("startCorner", &GridLayoutGroup::startCorner)
            .Field("startAxis", &GridLayoutGroup::startAxis)
            .Field("childAlignment", &GridLayoutGroup::childAlignment)
            .Field("constraint", &GridLayoutGroup::constraint)
            .Field("constraintCount", &GridLayoutGroup::constraintCount);
    }

protected:
    Rect lastRect;

private:
    // What the text fields say, read once a pass rather than once a cell.
    struct Placement {
        bool fixedColumns = false, fixedRows = false, vertical = false, right = false, lower = false;
        float fx = 0, fy = 0;  // where the block sits in the free space: 0 left/top, 1 right/bottom
    };
    Placement ReadPlacement() const;
    Rect CellRect(int index, int count, const Rect& own, const Placement& placement) const;
    Placement lastPlacement;
};

}  // namespace engine
