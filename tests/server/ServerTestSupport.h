#pragma once
// What the server's tests share: a scratch folder, a PostgreSQL cluster of their own (initdb and
// pg_ctl in a temporary folder, on a Unix socket, stopped at exit), and real server processes.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace servertest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

// One cluster for the whole test program, started on first use.
class PostgresCluster {
public:
    // The cluster, or null with `why` set when PostgreSQL isn't installed or won't start.
    static PostgresCluster* Get(std::string& why);
    // A fresh, empty database in the cluster; its address for --db.
    std::string NewDatabase();
    ~PostgresCluster();

private:
    PostgresCluster() = default;
    bool Start(std::string& why);

    std::filesystem::path root, bin;
    int port = 0;
    int databases = 0;
    std::optional<uid_t> runAs;
};

// The two storages the tests run against: "sqlite" and "postgresql".
// The --db argument for one, in `scratch`; empty with `why` set when it is not available.
std::string DatabaseFor(const std::string& kind, const std::filesystem::path& scratch, std::string& why);

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts karvo2048-scores on a free loopback port with `db` and the extra flags; false with
    // what it printed when it doesn't come up.
    bool Start(const std::string& db, const std::vector<std::string>& flags, std::string& why);
    void Kill(int signal);
    // The exit status once it has ended (waits).
    int Wait();
    bool Running();
    int Port() const { return port; }

private:
    pid_t pid = -1;
    int port = 0;
    std::filesystem::path errFile;
};

// Runs a command, waits, gives its exit status (-1 when it can't start); output to `log`.
int RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& log, std::optional<uid_t> as = std::nullopt);

}  // namespace servertest
