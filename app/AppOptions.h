#pragma once
// The command line of karvo2048, parsed into plain values.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct AppOptions {
    bool drive = false;
    bool window = false;
    bool checkAssets = false;
    bool mute = false;
    bool reduceMotion = false;  // every animation at its end state
    bool stats = false;  // print frame timing as one JSON line at exit
    std::string prefsDir;  // empty: the user's data folder
    std::optional<std::uint64_t> seed;
    std::string scene = "0";
    std::string assetsDir;
    std::string scoresUrl;  // the score server's address; empty: none (the local stand-in services)
};

// Parses argv. Returns the exit status to leave with (0 after --help, 2 on a bad flag or value),
// or nullopt to go on.
std::optional<int> ParseOptions(int argc, char** argv, AppOptions& out);

int Run(const AppOptions& options);

}  // namespace app
