/*
 * Describes the board to assistive technology as a tree of one grid, five rows and 25 cells. Each
 * node names its parent by the index Add returned, so parents are added before their children.
 * Numbers come from the live GameManager, and without one nothing is added.
 */
#include "game/board/BoardReader.h"

#include <algorithm>

#include "engine/runtime/Engine.h"
#include "game/board/GameManager.h"
#include "game/board/Tile.h"
#include "game/text/GameMultiLang.h"

namespace game {

void BoardReader::DescribeAccess(engine::AccessContext& context) const {
    const GameManager* board = GameManager::Instance;
    if (!board) return;
    engine::AccessNode grid;
    grid.role = engine::AccessRole::Grid;
    grid.name = GameMultiLang::GetTraduction("BOARD");
    grid.rect = context.onScreen;
    const int gridIndex = context.Add(std::move(grid));
    context.coversChildren = true;
    const std::string empty = GameMultiLang::GetTraduction("EMPTY_CELL");
    for (int r = 0; r < 5; ++r) {
        engine::AccessNode row;
        row.id = context.id + "#row" + std::to_string(r);
        row.role = engine::AccessRole::Row;
        row.parent = gridIndex;
        const int rowIndex = context.Add(std::move(row));
        engine::Rect span;
        for (int c = 0; c < 5; ++c) {
            const Tile* tile = board->AllTiles[static_cast<size_t>(r)][static_cast<size_t>(c)];
            engine::AccessNode cell;
            // Cells are numbered row by row: row 2, column 3 gives "#13".
            cell.id = context.id + "#" + std::to_string(r * 5 + c);
            cell.role = engine::AccessRole::Cell;
            cell.name = tile && tile->Number() != 0 ? std::to_string(tile->Number()) : empty;
            if (tile) cell.rect = engine().ScreenRect(tile->gameObject());
            cell.parent = rowIndex;
            // Starting from the first cell keeps the default rectangle out of the union.
            if (c == 0) span = cell.rect;
            // Right and bottom are taken before x and y move, since the width is relative to the
            // old x. A span from 100 to 150 joined with a cell from 160 to 210 becomes x 100,
            // width 110.
            const float right = std::max(span.x + span.width, cell.rect.x + cell.rect.width);
            const float bottom = std::max(span.y + span.height, cell.rect.y + cell.rect.height);
            span.x = std::min(span.x, cell.rect.x);
            span.y = std::min(span.y, cell.rect.y);
            span.width = right - span.x;
            span.height = bottom - span.y;
            context.Add(std::move(cell));
        }
        // The row was added before its cells, so its rectangle is filled in afterwards through its
        // index.
        context.nodes[static_cast<size_t>(rowIndex)].rect = span;
    }
}

}  // namespace game
