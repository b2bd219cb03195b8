#pragma once
// The floor of a move: the least a move that keeps its result must do. The 25 numbers slid and
// merged toward one edge, the points added, a new tile in a random empty cell, whether a move is
// left, and one write(2) of the raw board and score. Nothing else: no text, no allocation.
#include <array>
#include <cstdint>

namespace floor_bench {

using Board = std::array<std::array<int, 5>, 5>;

enum class Direction { Left, Right, Up, Down };

struct Game {
    Board cells{};
    int score = 0;
    bool over = false;
    std::uint32_t random = 1;  // xorshift32 state, never 0
};

// A fresh game: an empty board with two tiles.
void NewGame(Game& game, std::uint32_t seed);

// Moves the game one way. When the board changed: a new tile, the end checked and one write(2)
// of the record to fd. Returns the points the merges made, or -1 when the write failed.
int Move(Game& game, Direction direction, int fd);

}  // namespace floor_bench
