#pragma once
// The game in progress, kept in the preference store so that it outlives the app: written with
// the saves of every move that changed the board and of every bought tile, dropped when the game
// ends or is left for a new one. The stored text is short, as it goes with every move's write,
// and versioned: "v1 LEVEL SCORE BOARD", the board as 25 characters row by row, each the power
// of two of its tile in base 32 ('0' none, '1' a 2, 'b' a 2048, 'u' 2^30). "v2" adds the replay
// so far after these: "SEED DRAWS MOVES PURCHASES", the generator's seed, the values drawn from
// it since, and how many moves and purchases the replay holds. Those sit in keys of their own,
// "GameInProgress.moves.K" (256 move letters each) and "GameInProgress.bought.K" (64 purchases,
// BEFORE.ITEM.ROW.COL joined by ','), so that a move writes one short chunk however long the game
// is. A v1 game has no replay. A text this version can't read is dropped, never half used; a
// replay that can't be read costs only the replay.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/replay/Replay.h"

namespace engine {
class Engine;
}

namespace game {

inline constexpr std::string_view KeptGameKey = "GameInProgress";
inline constexpr std::size_t KeptMovesPerChunk = 256;
inline constexpr std::size_t KeptPurchasesPerChunk = 64;

struct KeptGame {
    std::int32_t level = 0;                   // the goal tile of the game's difficulty
    std::int32_t score = 0;                   // the score of the game
    std::array<std::int32_t, 25> numbers{};  // row 0 (top) first, 0 for an empty cell
    // The game's replay so far (its seed, moves and purchases; level, score and board are the
    // fields above) and how many values the generator had drawn: none for a game an earlier build
    // kept, or one that outgrew the replay's bounds.
    std::optional<replay::Replay> replay;
    std::uint64_t draws = 0;
    // What the text says the chunk keys hold (ParseKeptGame reads no chunk).
    std::size_t moveCount = 0, purchaseCount = 0;
};

// The text of the GameInProgress key itself; StoreKeptGame writes the replay's chunks beside it.
std::string FormatKeptGame(const KeptGame& game);
// The kept game the text holds; without one, `why` says what is wrong with it.
std::optional<KeptGame> ParseKeptGame(std::string_view text, std::string& why);

// The stored kept game, if there is one this version reads; one it can't read is deleted with a
// log line naming the key and the fault.
std::optional<KeptGame> ReadKeptGame(engine::Engine& engine);
// How many moves and purchases the store's chunk keys hold now: what the last StoreKeptGame wrote,
// or what ReadKeptGame found (nothing without a readable replay).
struct KeptChunks {
    std::size_t moves = 0, purchases = 0;
};
// Writes only the chunks from the one `stored` ended in, and updates it.
void StoreKeptGame(engine::Engine& engine, const KeptGame& game, KeptChunks& stored);
void DropKeptGame(engine::Engine& engine);

}  // namespace game
