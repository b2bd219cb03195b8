/*
 * Two enums with fixed 32-bit numbering, and a Name overload for each that turns a value into its
 * enumerator's spelling.
 */
#pragma once
// The board's state, which input consults before every move, and the four move directions.
#include <cstdint>
#include <string>

namespace game {

enum class GameState : std::int32_t { Playing = 0, Paused = 1, GameOver = 2, WaitingForMoveToEnd = 3 };
// DescribeMove indexes its table of text keys by these numbers, so Down = 3 picks "MOVE_DOWN";
// renumber both together.
enum class MoveDirection : std::int32_t { Left = 0, Right = 1, Up = 2, Down = 3 };

inline const char* Name(GameState s) {
    switch (s) {
        case GameState::Playing: return "Playing";
        case GameState::Paused: return "Paused";
        case GameState::GameOver: return "GameOver";
        case GameState::WaitingForMoveToEnd: return "WaitingForMoveToEnd";
    }
    // Reached only by a number outside the enumerators, such as one cast from an integer.
    return "?";
}

inline const char* Name(MoveDirection d) {
    switch (d) {
        case MoveDirection::Left: return "Left";
        case MoveDirection::Right: return "Right";
        case MoveDirection::Up: return "Up";
        case MoveDirection::Down: return "Down";
    }
    return "?";
}

}  // namespace game
