#pragma once
// The floor of a move: a plain 5x5 int array slid left with its merges, a new tile, and one
// write(2) of 200 bytes, which is the least a move that keeps its result must cost.
#include <array>

namespace floor_bench {

using Board = std::array<std::array<int, 5>, 5>;

// Slides every row left, merging equal neighbours once, puts a 2 in the first empty cell and
// appends 200 bytes to `fd`. Returns the points the merges made.
int MoveLeftAndWrite(Board& board, int fd);

}  // namespace floor_bench
