#include "app/AppOptions.h"

#include "platform/network/ScoresUrl.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace app {

std::optional<int> ParseOptions(int argc, char** argv, AppOptions& out) {
    CLI::App cli{"Karvo 2048: slide the tiles of a 5x5 board, merge equal ones, reach the goal tile.", "karvo2048"};
    cli.add_flag("--drive", out.drive, "Automation driver: one command per line on stdin, one JSON line per answer");
    cli.add_flag("--window", out.window, "With --drive: run in a window instead of headless");
    cli.add_flag("--check-assets", out.checkAssets, "Validate every scene and template, then exit (non-zero on errors)");
    cli.add_flag("--mute", out.mute, "Run without sound");
    cli.add_flag("--reduce-motion", out.reduceMotion,
                 "Show every slide, pop and the confetti at its end state (also when the desktop turns animations off)");
    cli.add_flag("--stats", out.stats,
                 "At exit, print one JSON line of frame timing: time to the first frame, frames presented, CPU per "
                 "frame (on stderr with --drive)");
    cli.add_option("--prefs-dir", out.prefsDir, "Folder of the player's saved data (default: the user's data folder)");
    cli.add_option("--seed", out.seed, "Seed of the random generator, for a repeatable run")->check(CLI::NonNegativeNumber);
    cli.add_option("--scene", out.scene, "Scene to start: a name or number of the build list, or a .json file")
        ->capture_default_str();
    cli.add_option("--assets", out.assetsDir, "Folder of the game's assets (default: the shipped ones)");
    cli.add_option("--scores-url", out.scoresUrl,
                   "Score server (karvo2048-scores) for sign-in, the leaderboard and the achievement, e.g. http://127.0.0.1:8049");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "karvo2048: " << e.what() << "\n(try --help)\n";
        return 2;
    }
    if (std::string why; !out.scoresUrl.empty() && !platform::ParseScoresUrl(out.scoresUrl, why)) {
        std::cerr << "karvo2048: --scores-url " << out.scoresUrl << ": " << why << '\n';
        return 2;
    }
    if (out.window && !out.drive) {
        std::cerr << "karvo2048: --window goes with --drive (the game itself always has a window)\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace app
