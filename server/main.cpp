// karvo2048-scores: the score server. Every reported game is played again with the game's own
// rules; only what the replay reproduces reaches the leaderboard.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>
#include <thread>

#include "BuildSettings.h"
#include "engine/core/UserFolders.h"
#include "engine/resources/AssetsFolder.h"
#include "server/HttpApi.h"
#include "server/ScoreService.h"

namespace {

bool SplitListen(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() && port >= 0 && port <= 65535;
}

std::string DefaultDatabase() {
    const auto folder = engine::XdgUserFolder("XDG_DATA_HOME", ".local/share", "karvo2048");
    if (folder.empty()) return "scores.sqlite";
    return (folder / "scores.sqlite").string();
}

void Log(const std::string& line) {
    std::cerr << "karvo2048-scores: " << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Karvo 2048's score server: verifies every reported game by replaying it.", "karvo2048-scores"};
    std::string listen = "127.0.0.1:8049";
    std::string db;
    std::string assets;
    int threads = 8;
    server::ServiceLimits limits;
    cli.add_option("--listen", listen, "HOST:PORT to serve on (port 0: any free port, printed at start)")->capture_default_str();
    cli.add_option("--db", db, "SQLite file, or postgresql://... (default: scores.sqlite in the user's data folder)");
    cli.add_option("--assets", assets, "the game's assets folder, whose scenes the replays run on (default: the installed game's, or in a build folder the source tree's)");
    cli.add_option("--threads", threads, "requests served at once")->check(CLI::Range(1, 256))->capture_default_str();
    cli.add_option("--token-rate", limits.tokenRate, "requests a second one token may make, on average")->check(CLI::PositiveNumber)->capture_default_str();
    cli.add_option("--token-burst", limits.tokenBurst, "requests one token may make at once")->check(CLI::PositiveNumber)->capture_default_str();
    cli.add_option("--address-rate", limits.addressRate, "requests a second without a token, per client address")->check(CLI::PositiveNumber)->capture_default_str();
    cli.add_option("--address-burst", limits.addressBurst, "requests at once without a token, per client address")->check(CLI::PositiveNumber)->capture_default_str();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
    std::string host;
    int port = 0;
    if (!SplitListen(listen, host, port)) {
        std::cerr << "karvo2048-scores: --listen " << listen << ": give HOST:PORT, such as 127.0.0.1:8049\n";
        return 2;
    }
    std::filesystem::path assetsFolder;
    if (std::string error; !engine::FindAssetsFolder(assets, "karvo2048-scores.assets", build::InstalledAssetsDir, assetsFolder, error)) {
        std::cerr << "karvo2048-scores: " << error << '\n';
        return 2;
    }
    if (db.empty()) {
        db = DefaultDatabase();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(db).parent_path(), ec);
    }

    // Signals are taken by one thread of their own, so that stopping waits for answers under way.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    server::Verifier verifier(assetsFolder);
    if (std::string why; !verifier.Ready(why)) {
        std::cerr << "karvo2048-scores: " << why << '\n';
        return 1;
    }
    std::unique_ptr<server::Storage> storage;
    try {
        storage = server::OpenStorage(db, threads);
    } catch (const std::exception& e) {
        // The address may hold a password: only the error, which libpq words without one.
        std::cerr << "karvo2048-scores: can't open the database: " << e.what() << '\n';
        return 1;
    }
    server::ScoreService service(*storage, verifier, limits, Log);
    httplib::Server http;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    // An answer is written in two parts: without this, a client's delayed acknowledgement holds
    // the second for 40 ms.
    http.set_tcp_nodelay(true);
    // A client keeps its connection: reconnecting every few requests would queue connections
    // behind the library's short listen backlog.
    http.set_keep_alive_max_count(1000);
    server::AddRoutes(http, service);
    if (port == 0) port = http.bind_to_any_port(host);
    else if (!http.bind_to_port(host, port)) port = -1;
    if (port < 0) {
        std::cerr << "karvo2048-scores: can't listen on " << listen << '\n';
        return 1;
    }
    std::cout << "karvo2048-scores: listening on http://" << host << ':' << port << std::endl;

    std::thread stopper([&] {
        int which = 0;
        sigwait(&stopSignals, &which);
        http.stop();
    });
    const bool served = http.listen_after_bind();
    // Stopped by something else than a signal: wake the signal thread so it can be joined.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return served ? 0 : 1;
}
