#pragma once
// Plays a replay again on the game's own scene, headless, with the game's own components: the
// board controller's moves (stepped, as the shipped scene makes them), the shop's purchases paid
// from a purse that holds only what the server credits the player with, and the score keeper's
// score and coins. Nothing of the client's claims is believed until the replay gives it.
//
// The game's components publish themselves in process-wide Instance fields, so one replay runs at
// a time in a process, whichever Verifier runs it; more processes verify in parallel.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "server/Replay.h"

namespace game {
class GameManager;
}

namespace server {

// The numbers of the scene's board, row 0 (top) first.
Board BoardOf(const game::GameManager& gm);

// Held by whoever runs the game's scene in this process (a verifier, a recorder).
std::mutex& GameInstancesLock();

struct Verdict {
    bool verified = false;
    std::string reason;  // empty when verified; a stable code otherwise (see the README)
    std::string detail;  // the reason in a sentence, naming the move or purchase
    std::int32_t score = 0;          // the score the replay reached, up to where it stopped
    std::int64_t coinsEarned = 0;    // coins the rules added to the purse
    std::int64_t coinsSpent = 0;     // coins the purchases took from it
    bool won = false;
    std::size_t movesPlayed = 0;  // moves played, the one refused included
    Board board{};                // the board where the replay stopped
};

class Verifier {
public:
    // `assets` holds the game's scenes, as the game ships them.
    explicit Verifier(const std::filesystem::path& assets);
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // False when the game's scene can't be loaded from the assets; `error` says why.
    bool Ready(std::string& error) const;
    // `purse`: the coins the player may spend, earned in games the server verified.
    Verdict Verify(const Replay& replay, std::int64_t purse);

private:
    struct Game;
    std::unique_ptr<Game> game;
};

}  // namespace server
