/*
 * Turns argv into an AppOptions from a single table, Flags, which supplies both the help text and
 * the array getopt_long reads. Each flag found is checked for its whole name and for repetition
 * before its value is stored; checks that involve several flags wait until the scan is over. Help
 * goes to stdout with status 0, a refusal to stderr with status 2, and nullopt lets the run go on.
 * `out` is filled during the scan, so after a refusal it may hold part of the command line.
 */
#include "app/AppOptions.h"

#include "platform/network/ScoresUrl.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <string_view>

namespace app {

namespace {

// The C library's getopt_long parses: a general parser cost the executable a sixth of its size
// for a dozen flags.
enum FlagId : int {
    Help = 'h',
    // Ids from 256 up lie above every character code, so they can't collide with 'h' or with the
    // '?' and ':' that getopt_long returns for errors.
    Drive = 256,
    Window,
    CheckAssets,
    Mute,
    ReduceMotion,
    Stats,
    PrefsDir,
    Seed,
    Scene,
    Assets,
    ScoresUrlFlag,
};

struct Flag {
    FlagId id;
    const char* name;
    const char* value;  // what --help shows for the value; nullptr: a flag without one
    const char* help;
};

// ParseOptions copies this table in order, so a position here is also the index getopt_long
// reports and the slot in `given`.
constexpr Flag Flags[] = {
    {Help, "help", nullptr, "Print this help message and exit"},
    {Drive, "drive", nullptr, "Automation driver: one command per line on stdin, one JSON line per answer"},
    {Window, "window", nullptr, "With --drive: run in a window instead of headless"},
    {CheckAssets, "check-assets", nullptr, "Validate every scene and template, then exit (non-zero on errors)"},
    {Mute, "mute", nullptr, "Run without sound"},
    {ReduceMotion, "reduce-motion", nullptr,
     "Show every slide, pop and the confetti at its end state (also when the desktop turns animations off)"},
    {Stats, "stats", nullptr,
     "At exit, print one JSON line of frame timing: time to the first frame, frames presented, CPU per frame (on "
     "stderr with --drive)"},
    {PrefsDir, "prefs-dir", "DIR", "Folder of the player's saved data (default: the user's data folder)"},
    {Seed, "seed", "N", "Seed of the random generator (0 to 18446744073709551615), for a repeatable run"},
    {Scene, "scene", "SCENE", "Scene to start: a name or number of the build list, or a .json file (default: 0)"},
    {Assets, "assets", "DIR", "Folder of the game's assets (default: the shipped ones)"},
    {ScoresUrlFlag, "scores-url", "URL",
     "Score server (karvo2048-scores) for sign-in, the leaderboard and the achievement, e.g. http://127.0.0.1:8049"},
};

void PrintHelp(std::ostream& out) {
    out << "Karvo 2048: slide the tiles of a 5x5 board, merge equal ones, reach the goal tile.\n"
           "Usage: karvo2048 [OPTIONS]\n\nOptions:\n";
    for (const Flag& flag : Flags) {
        std::string left = flag.id == Help ? "-h,--help" : std::string("--") + flag.name;
        if (flag.value) left += std::string(" ") + flag.value;
        // Pads to 28 columns but keeps at least one space: "--seed N" grows from 8 characters to
        // 28, and a longer entry just pushes its help text along.
        left.resize(std::max<size_t>(left.size() + 1, 28), ' ');
        out << "  " << left << flag.help << '\n';
    }
}

const Flag* FlagOf(int id) {
    for (const Flag& flag : Flags)
        if (flag.id == id) return &flag;
    return nullptr;
}

int Refuse(std::string_view why) {
    std::cerr << "karvo2048: " << why << "\n(try --help)\n";
    return 2;
}

}  // namespace

std::optional<int> ParseOptions(int argc, char** argv, AppOptions& out) {
    // The extra entry stays all zero, which is how getopt_long finds the end of the array.
    option longs[std::size(Flags) + 1] = {};
    for (size_t i = 0; i < std::size(Flags); ++i)
        longs[i] = {Flags[i].name, Flags[i].value ? required_argument : no_argument, nullptr, Flags[i].id};
    bool given[std::size(Flags)] = {};
    // 0 starts glibc's scan afresh; "+" stops at the first word that is no flag, ":" reports a
    // missing value apart from an unknown flag; the messages are ours.
    optind = 0;
    opterr = 0;
    for (;;) {
        // Noted before the call, since getopt_long moves optind past the word it reads; a fresh
        // scan has optind 0 but begins at argv[1].
        const int at = optind == 0 ? 1 : optind;
        int index = -1;
        const int id = getopt_long(argc, argv, "+:h", longs, &index);
        if (id == -1) break;
        const std::string token = at < argc ? argv[at] : "";
        if (id == '?') {
            // For a value given to a flag that takes none, optopt holds that flag's id: "--mute=1"
            // gives 259, which is Mute. An unknown long name leaves no id to find.
            const Flag* flag = FlagOf(optopt);
            if (flag && optopt >= Drive) return Refuse(std::string("--") + flag->name + " takes no value");
            return Refuse("unknown flag " + token.substr(0, token.find('=')));
        }
        if (id == ':') {
            const Flag* flag = FlagOf(optopt);
            return Refuse(std::string("--") + (flag ? flag->name : token.c_str()) + " needs a value");
        }
        // getopt_long takes any unambiguous start of a name; a script's flag stays the whole name,
        // so that a flag added later can't make it ambiguous.
        if (index >= 0) {
            // For "--seed=5" the '=' is at 6, so 4 characters, "seed", remain. Without '=', npos -
            // 2 is still longer than any word, and substr stops at the end.
            const std::string written = token.substr(2, token.find('=') - 2);
            if (written != Flags[index].name)
                return Refuse("unknown flag --" + written + " (did you mean --" + Flags[index].name + "?)");
            // Only flags with a value are refused when repeated, as two values could differ; a
            // repeated switch sets the same bool again.
            if (Flags[index].value && given[index]) return Refuse("--" + written + " is given twice");
            given[index] = true;
        }
        switch (id) {
            case Help:
                PrintHelp(std::cout);
                return 0;
            case Drive: out.drive = true; break;
            case Window: out.window = true; break;
            case CheckAssets: out.checkAssets = true; break;
            case Mute: out.mute = true; break;
            case ReduceMotion: out.reduceMotion = true; break;
            case Stats: out.stats = true; break;
            case PrefsDir: out.prefsDir = optarg; break;
            case Scene: out.scene = optarg; break;
            case Assets: out.assetsDir = optarg; break;
            case ScoresUrlFlag: out.scoresUrl = optarg; break;
            case Seed: {
                std::uint64_t seed = 0;
                const char* end = optarg + std::strlen(optarg);
                const auto [stop, error] = std::from_chars(optarg, end, seed);
                // from_chars takes no sign or leading space for an unsigned type and reports
                // overflow as an error. "12x" stops after 2 of 3 characters, so it is refused
                // rather than read as 12.
                if (error != std::errc{} || stop != end || stop == optarg)
                    return Refuse(std::string("--seed '") + optarg + "': not a whole number from 0 to 18446744073709551615");
                out.seed = seed;
                break;
            }
            default: return Refuse("unknown flag " + token);
        }
    }
    // The scan stops at the first word that is no flag, so for "--mute foo" optind is left at
    // "foo".
    if (optind < argc) return Refuse(std::string("unexpected argument ") + argv[optind] + " (every value follows its flag)");
    // The parsed address is dropped here; Run parses the same text again and uses the result
    // unchecked, so a bad one must not get past this point.
    if (std::string why; !out.scoresUrl.empty() && !platform::ParseScoresUrl(out.scoresUrl, why)) {
        std::cerr << "karvo2048: --scores-url " << out.scoresUrl << ": " << why << '\n';
        return 2;
    }
    // Tested after the scan, so --window may come before --drive.
    if (out.window && !out.drive) {
        std::cerr << "karvo2048: --window goes with --drive (the game itself always has a window)\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace app
