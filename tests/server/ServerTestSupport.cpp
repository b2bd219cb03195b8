/*
 * Gives tests throwaway storage and real child processes: temporary folders, a PostgreSQL cluster,
 * and servers run by fork and execv. DatabaseFor picks the storage; for a kind other than sqlite
 * it goes through PostgresCluster::Get, which starts the shared cluster once and then serves a new
 * database per call. The cluster is set up by running PostgreSQL's own programs through
 * RunCommand, whose logs are read back into `why` on failure. A ServerProcess keeps its child's
 * pid until Wait has collected it.
 */
#include "tests/server/ServerTestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <pqxx/pqxx>

extern char** environ;

namespace servertest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "karvo-scores-XXXXXX").string();
    // mkdtemp replaces the X's inside `pattern` itself, so the string names the real folder only
    // after the call. If it fails, `path` stays empty.
    if (::mkdtemp(pattern.data())) path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

int RunCommand(const std::vector<std::string>& argv, const fs::path& log, std::optional<uid_t> as) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Opened before the user changes, so the command can write through the inherited
        // descriptor even where its new user couldn't open the log.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (as) {
            const passwd* pw = ::getpwuid(*as);
            // The user changes last: after setuid has given up root, the groups can no longer be
            // changed. A failed step ends the child with 126, so the command doesn't run as the
            // wrong user.
            if (!pw || ::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 || ::setuid(*as) != 0) ::_exit(126);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A command ended by a signal gives -1 too, the same as a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is left at 0, so bind takes a free one and getsockname tells which. The result is 0
    // if either call fails.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

PostgresCluster* PostgresCluster::Get(std::string& why) {
    // Built before the exit handler below is registered. Exit work runs in reverse order, so the
    // string still exists when the handler passes it to Get.
    static std::string failure;
    // The initializer runs once: a failed start isn't tried again, and later calls give null with
    // the same reason.
    static PostgresCluster* cluster = [] {
        auto* c = new PostgresCluster();
        if (!c->Start(failure)) {
            delete c;
            return static_cast<PostgresCluster*>(nullptr);
        }
        // Stopped when the test program ends.
        std::atexit([] { delete Get(failure); });
        return c;
    }();
    why = failure;
    return cluster;
}

bool PostgresCluster::Start(std::string& why) {
    // Debian keeps each major version's programs in a folder of its own.
    std::error_code ec;
    // A missing folder only sets `ec` and leaves `bin` empty. Among several versions the greatest
    // path wins, compared as text: 16 over 15.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(entry.path() / "bin" / "initdb") && fs::exists(entry.path() / "bin" / "pg_ctl") && entry.path() / "bin" > bin) bin = entry.path() / "bin";
    if (bin.empty()) {
        why = "PostgreSQL isn't installed (Debian's postgresql package): the PostgreSQL cases are skipped";
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "karvo-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        why = "no temporary folder for the cluster";
        return false;
    }
    // Set only once the folder exists: the destructor takes an empty `root` to mean there is
    // nothing to stop or remove.
    root = pattern;
    // initdb refuses to run as root: the cluster then belongs to nobody.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            why = "running as root and there is no user 'nobody' to own the cluster";
            return false;
        }
        runAs = nobody->pw_uid;
        if (::chown(root.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why = "can't give the cluster's folder to nobody";
            return false;
        }
    }
    // With listen_addresses empty the server opens no TCP port; the number only becomes part of
    // the socket file's name, and clients must give the same one.
    port = FreePort();
    const fs::path log = root / "setup.log";
    if (RunCommand({(bin / "initdb").string(), "-D", (root / "data").string(), "-A", "trust", "-U", "karvo", "-E", "UTF8", "--no-sync"}, log, runAs) != 0) {
        why = "initdb failed: " + ReadAll(log);
        return false;
    }
    fs::create_directory(root / "sock");
    if (runAs) {
        // This process made the folder, so it belongs to root until handed over, and the server
        // must create its socket there. A group of -1 leaves the group as it is.
        if (::chown((root / "sock").c_str(), *runAs, static_cast<gid_t>(-1)) != 0) {
            why = "can't give the socket folder to nobody";
            return false;
        }
    }
    // One single argument: pg_ctl passes the whole string on to the server. fsync can be off
    // because the data needn't outlive the run.
    const std::string options = "-k " + (root / "sock").string() + " -c listen_addresses='' -p " + std::to_string(port) +
                                " -c fsync=off -c max_connections=200";
    // -w waits until the server accepts connections, so NewDatabase can connect right after.
    if (RunCommand({(bin / "pg_ctl").string(), "-D", (root / "data").string(), "-l", (root / "server.log").string(), "-o", options, "-w", "start"}, log, runAs) != 0) {
        why = "pg_ctl start failed: " + ReadAll(log) + ReadAll(root / "server.log");
        return false;
    }
    return true;
}

PostgresCluster::~PostgresCluster() {
    if (root.empty()) return;
    // An immediate stop skips the clean shutdown, which is no loss as the data is deleted next.
    RunCommand({(bin / "pg_ctl").string(), "-D", (root / "data").string(), "-m", "immediate", "-w", "stop"}, root / "setup.log", runAs);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string PostgresCluster::NewDatabase() {
    // Process 4321 gets karvo4321_1, then karvo4321_2.
    const std::string name = "karvo" + std::to_string(::getpid()) + "_" + std::to_string(++databases);
    const std::string base = "postgresql:///postgres?host=" + (root / "sock").string() + "&port=" + std::to_string(port) + "&user=karvo";
    pqxx::connection c(base);
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence nontransaction.
    pqxx::nontransaction tx(c);
    tx.exec("CREATE DATABASE " + tx.quote_name(name));
    return "postgresql:///" + name + "?host=" + (root / "sock").string() + "&port=" + std::to_string(port) + "&user=karvo";
}

std::string DatabaseFor(const std::string& kind, const fs::path& scratch, std::string& why) {
    if (kind == "sqlite") return (scratch / "scores.sqlite").string();
    PostgresCluster* cluster = PostgresCluster::Get(why);
    return cluster ? cluster->NewDatabase() : std::string();
}

ServerProcess::~ServerProcess() {
    if (pid > 0) {
        Kill(SIGKILL);
        Wait();
    }
}

bool ServerProcess::Start(const std::string& db, const std::vector<std::string>& flags, std::string& why) {
    int out[2];
    if (::pipe(out) != 0) return false;
    // Errors go to a file of their own, so they can't mix with the line read from the pipe and can
    // still be quoted if the start fails.
    char errName[] = "/tmp/karvo-scores-err-XXXXXX";
    const int err = ::mkstemp(errName);
    errFile = errName;
    std::vector<std::string> argv{KARVO_SCORES_BINARY, "--listen", "127.0.0.1:0", "--db", db};
    argv.insert(argv.end(), flags.begin(), flags.end());
    pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        ::close(out[0]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err);
    // The first line names the port.
    std::string line;
    // Stops at the newline or at end of file. The parent has closed its own write end, so a child
    // that dies silently ends the loop instead of blocking it.
    char ch;
    while (::read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    ::close(out[0]);
    const size_t colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
        why = "the server didn't start: " + line + ReadAll(errFile);
        return false;
    }
    port = std::stoi(line.substr(colon + 1));
    return true;
}

void ServerProcess::Kill(int signal) {
    if (pid > 0) ::kill(pid, signal);
}

int ServerProcess::Wait() {
    if (pid <= 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    std::error_code ignored;
    fs::remove(errFile, ignored);
    // Follows the shell's convention for signals: SIGKILL, number 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ServerProcess::Running() {
    return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0;
}

}  // namespace servertest
