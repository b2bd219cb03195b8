#pragma once
// Where the server keeps players and games: an SQLite file (one process) or PostgreSQL (any
// number of processes). Every statement is prepared; outside input only ever fills parameters.
// A failure of the database throws StorageError out of these calls; the service turns it into
// an answer and a log line.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Replay.h"
#include "server/Verifier.h"

namespace server {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PlayerRecord {
    std::int64_t id = 0;
    std::string name;
    std::string tokenHash;  // hex SHA-256 of the token's secret
    std::int64_t coins = 0;  // earned in verified games, less what their purchases spent
    bool achievement = false;
};

struct LeaderboardEntry {
    std::int64_t rank = 0;
    std::string name;
    std::int32_t score = 0;
};

struct PlayerSummary {
    std::string name;
    std::optional<std::int64_t> rank;  // on the level asked for; none without a verified game there
    std::optional<std::int32_t> best;
    bool achievement = false;
    std::int64_t coins = 0;  // the purse the server credits the player with
};

enum class SubmitStatus { Stored, Duplicate, NoPlayer };

struct SubmitResult {
    SubmitStatus status = SubmitStatus::Stored;
    Verdict verdict;
};

class Storage {
public:
    virtual ~Storage() = default;
    virtual std::int64_t CreatePlayer(const std::string& name, const std::string& tokenHash) = 0;
    virtual std::optional<PlayerRecord> FindPlayer(std::int64_t id) = 0;
    // In one transaction, with the player's purse held against other submits: refuses a seed
    // already stored, runs `verify` with the purse, stores the game with its verdict and, for a
    // verified game, credits the purse, the player's best score on the level and the achievement.
    virtual SubmitResult SubmitGame(std::int64_t playerId, const Replay& replay, const std::string& replayJson,
                                    const std::function<Verdict(std::int64_t purse)>& verify) = 0;
    virtual std::vector<LeaderboardEntry> Leaderboard(int level, int limit) = 0;
    virtual std::optional<PlayerSummary> Summary(std::int64_t playerId, int level) = 0;
    // Games stored, verified or not (tests and figures).
    virtual std::int64_t CountGames() = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is an SQLite file.
std::unique_ptr<Storage> OpenStorage(const std::string& where, int connections);

// The seed as the databases keep it: the same 64 bits in a signed integer.
inline std::int64_t SeedKey(std::uint64_t seed) { return static_cast<std::int64_t>(seed); }

}  // namespace server
