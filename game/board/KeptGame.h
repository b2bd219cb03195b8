#pragma once
// The game in progress, kept in the preference store so that it outlives the app: written with
// the saves of every move that changed the board and of every bought tile, dropped when the game
// ends or is left for a new one. The stored text is short, as it goes with every move's write,
// and versioned: "v1 LEVEL SCORE BOARD", the board as 25 characters row by row, each the power
// of two of its tile in base 32 ('0' none, '1' a 2, 'b' a 2048, 'u' 2^30). A later version adds
// fields after these; a text this version can't read is dropped, never half used.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace game {

inline constexpr std::string_view KeptGameKey = "GameInProgress";

struct KeptGame {
    std::int32_t level = 0;                   // the goal tile of the game's difficulty
    std::int32_t score = 0;                   // the score of the game
    std::array<std::int32_t, 25> numbers{};  // row 0 (top) first, 0 for an empty cell
};

std::string FormatKeptGame(const KeptGame& game);
// The kept game the text holds; without one, `why` says what is wrong with it.
std::optional<KeptGame> ParseKeptGame(std::string_view text, std::string& why);

// The stored kept game, if there is one this version reads; one it can't read is deleted with a
// log line naming the key and the fault.
std::optional<KeptGame> ReadKeptGame(engine::Engine& engine);
void StoreKeptGame(engine::Engine& engine, const KeptGame& game);
void DropKeptGame(engine::Engine& engine);

}  // namespace game
