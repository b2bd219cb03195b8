#pragma once
// A game as the client records it and the score server reads it: enough to play it again with the
// game's own rules. Everything the server believes about a game (score, coins, win) comes from
// playing this again; the client's claims (score, final board) are only compared with what the
// replay gives. One codec for both sides, so what the game sends is what the server takes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace game::replay {

// Bounds on what one replay may ask of the server. The longest replay allowed takes well under a
// second to verify; a game recorded past them is not sent.
inline constexpr std::size_t MaxMoves = 50'000;
inline constexpr std::size_t MaxPurchases = 1'000;

struct Purchase {
    std::uint32_t before = 0;  // made after this many moves of the replay
    int item = 0;              // the shop's item, 0 to 11
    int row = 0, col = 0;      // where the bought tile appeared
};

using Board = std::array<std::array<int, 5>, 5>;

struct Replay {
    std::string version;  // the game's version, whose rules played it
    std::uint64_t seed = 0;
    int level = 0;  // the goal tile: 1024, 2048 or 4096
    // One letter a move: L R U D for a move that changed the board, l r u d for one that didn't.
    std::string moves;
    std::vector<Purchase> purchases;  // ordered by `before`, ties in the order made
    std::int64_t score = 0;           // the score the client claims
    Board board{};                    // the board the client ended on, row 0 (top) first
};

// A request the server can't take at all: nothing is replayed or stored.
struct ReplayError {
    int status = 0;     // 400 a malformed replay, 422 one the server refuses to replay
    std::string code;   // stable, for programs
    std::string message;
};

// Reads a replay from its JSON; on failure `error` names the field and what is wrong with it.
bool ParseReplay(const nlohmann::json& body, Replay& out, ReplayError& error);
nlohmann::json ReplayToJson(const Replay& replay);

// The game versions whose rules this server plays; a replay of another version is refused.
const std::vector<std::string>& KnownVersions();

}  // namespace game::replay
