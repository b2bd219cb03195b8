#pragma once
// The storage of one server process: an SQLite file in WAL mode. Writes go through one
// connection, one at a time; reads take connections of their own and run beside them. A game
// answered as stored has been committed: it survives the process being killed.
#include <filesystem>
#include <mutex>
#include <vector>

#include "server/Storage.h"

struct sqlite3;

namespace server {

class SqliteStorage : public Storage {
public:
    SqliteStorage(const std::filesystem::path& file, int readers);
    ~SqliteStorage() override;

    std::int64_t CreatePlayer(const std::string& name, const std::string& tokenHash) override;
    std::optional<PlayerRecord> FindPlayer(std::int64_t id) override;
    SubmitResult SubmitGame(std::int64_t playerId, const Replay& replay, const std::string& replayJson,
                            const std::function<Verdict(std::int64_t purse)>& verify) override;
    std::vector<LeaderboardEntry> Leaderboard(int level, int limit) override;
    std::optional<PlayerSummary> Summary(std::int64_t playerId, int level) override;
    std::int64_t CountGames() override;

private:
    struct Connection {
        sqlite3* db = nullptr;
        std::mutex lock;
    };
    Connection& Reader();

    std::filesystem::path file;
    Connection writer;
    std::vector<std::unique_ptr<Connection>> readers;
    std::mutex pick;
    size_t next = 0;
};

}  // namespace server
