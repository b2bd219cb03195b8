#pragma once
// Plays the real game scene headless as a player would, with random moves (blocked directions
// included) and purchases through the shop's buttons, and records the game as the client does:
// the seed given to the generator before the scene starts, one letter a move (capital when it
// changed the board), each completed purchase with the cell its tile appeared in, and the score
// and board at the end. Tests and the load generator make honest games with it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>

#include "server/Replay.h"

namespace server {

struct PlayStyle {
    std::size_t maxMoves = 2'000;  // the player gives up after this many
    double buyChance = 0.03;       // before each move, the chance of trying to buy a tile
    double frameStep = 1.0 / 60;   // seconds of game clock a frame
    // A forger's client: after this many moves it seeds the generator anew (0: never).
    std::size_t reseedAfter = 0;
    std::uint64_t reseedWith = 0;
};

class ReplayRecorder {
public:
    explicit ReplayRecorder(const std::filesystem::path& assets);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // One game on `level` with `purse` coins to spend, its choices drawn from `choices`.
    Replay Play(std::uint64_t seed, int level, std::int32_t purse, std::mt19937_64& choices, const PlayStyle& style = {});

private:
    struct Game;
    std::unique_ptr<Game> game;
};

}  // namespace server
