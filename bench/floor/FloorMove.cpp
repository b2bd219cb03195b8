/*
 * Plays a sliding-tile merge game on a 5 by 5 board held in a plain struct, with no engine around
 * it. NewGame has to come first: it seeds the generator and places two tiles. Each Move that
 * changes the board then adds one tile and writes the result to the descriptor. The random state
 * lives in Game, so the same seed and moves repeat the same boards.
 */
#include "bench/floor/FloorMove.h"

#include <unistd.h>

namespace floor_bench {

namespace {

// A xorshift step; a zero state would stay zero forever, which is why NewGame turns seed 0 into 1.
std::uint32_t Next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void PlaceTile(Game& game) {
    int empty[25];
    int n = 0;
    for (int i = 0; i < 25; ++i)
        if (game.cells[static_cast<size_t>(i / 5)][static_cast<size_t>(i % 5)] == 0) empty[n++] = i;
    if (n == 0) return;
    const int at = empty[Next(game.random) % static_cast<std::uint32_t>(n)];
    game.cells[static_cast<size_t>(at / 5)][static_cast<size_t>(at % 5)] = Next(game.random) % 10 == 0 ? 4 : 2;
}

// Looking only right and down still compares each neighbouring pair once.
bool CanMove(const Board& b) {
    for (size_t r = 0; r < 5; ++r)
        for (size_t c = 0; c < 5; ++c) {
            if (b[r][c] == 0) return true;
            if (c < 4 && b[r][c] == b[r][c + 1]) return true;
            if (r < 4 && b[r][c] == b[r + 1][c]) return true;
        }
    return false;
}

}  // namespace

void NewGame(Game& game, std::uint32_t seed) {
    game = Game{};
    game.random = seed ? seed : 1;
    PlaceTile(game);
    PlaceTile(game);
}

int Move(Game& game, Direction direction, int fd) {
    int points = 0;
    bool moved = false;
    const bool alongRows = direction == Direction::Left || direction == Direction::Right;
    const bool towardZero = direction == Direction::Left || direction == Direction::Up;
    for (int line = 0; line < 5; ++line) {
        // The line's cells in the order they slide toward its edge.
        int* cells[5];
        for (int k = 0; k < 5; ++k) {
            const int i = towardZero ? k : 4 - k;
            cells[k] = alongRows ? &game.cells[static_cast<size_t>(line)][static_cast<size_t>(i)]
                                 : &game.cells[static_cast<size_t>(i)][static_cast<size_t>(line)];
        }
        int out[5] = {};
        int n = 0;
        // False after a merge, so a merged tile can't merge again in the same move: 2 2 4 becomes
        // 4 4 for 4 points, not 8. It also keeps out[n - 1] from being read while n is 0.
        bool mergeable = false;
        for (int* cell : cells) {
            const int v = *cell;
            if (v == 0) continue;
            if (mergeable && out[n - 1] == v) {
                out[n - 1] = 2 * v;
                points += 2 * v;
                mergeable = false;
            } else {
                out[n++] = v;
                mergeable = true;
            }
        }
        for (int k = 0; k < 5; ++k) {
            moved |= *cells[k] != out[k];
            *cells[k] = out[k];
        }
    }
    if (!moved) return 0;
    game.score += points;
    PlaceTile(game);
    // Checked after the new tile, which may fill the last gap.
    game.over = !CanMove(game.cells);
    // The record: the 25 numbers and the score as they are in memory.
    std::int32_t record[26];
    for (size_t i = 0; i < 25; ++i) record[i] = game.cells[i / 5][i % 5];
    record[25] = game.score;
    if (write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) return -1;
    return points;
}

}  // namespace floor_bench
