#pragma once
// What a move did, as a screen reader announces it once the move is over: its direction, each
// merge, the new tile and the score, or that nothing moved; then a win or the game's end.
#include <array>
#include <string>

#include "game/board/GameState.h"

namespace game {

struct MoveNews {
    MoveDirection direction = MoveDirection::Left;
    // The value each merge made, in the order they happened: a line of 5 merges twice at most.
    // No vector: the news rides in every move's announcement.
    std::array<int, 10> merged{};
    int mergeCount = 0;
    int newTile = 0;          // 0: none came
    int newRow = 0, newColumn = 0;
    bool won = false;
    bool lost = false;
};

// The announcement in the player's language; `moved` false says "no move".
std::string DescribeMove(const MoveNews& news, bool moved, int score);
// After a purchase: the bought tile and the score.
std::string DescribePurchase(int tile, int score);

}  // namespace game
