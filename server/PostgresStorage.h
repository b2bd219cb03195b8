#pragma once
// The storage of one or many server processes: PostgreSQL through libpqxx, a pool of connections
// per process. A submit holds its player's row (SELECT ... FOR UPDATE) from reading the purse to
// crediting it, so two processes never spend the same coins; the seed's unique index refuses a
// game stored twice by whichever process comes second.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <pqxx/connection>

#include "server/Storage.h"

namespace server {

class PostgresStorage : public Storage {
public:
    PostgresStorage(const std::string& uri, int connections);
    ~PostgresStorage() override;

    std::int64_t CreatePlayer(const std::string& name, const std::string& tokenHash) override;
    std::optional<PlayerRecord> FindPlayer(std::int64_t id) override;
    SubmitResult SubmitGame(std::int64_t playerId, const Replay& replay, const std::string& replayJson,
                            const std::function<Verdict(std::int64_t purse)>& verify) override;
    std::vector<LeaderboardEntry> Leaderboard(int level, int limit) override;
    std::optional<PlayerSummary> Summary(std::int64_t playerId, int level) override;
    std::int64_t CountGames() override;

private:
    class Lease;
    std::unique_ptr<pqxx::connection> Connect();

    std::string uri;
    std::mutex lock;
    std::condition_variable freed;
    std::vector<std::unique_ptr<pqxx::connection>> idle;
    int open = 0;
    int limit;
};

}  // namespace server
