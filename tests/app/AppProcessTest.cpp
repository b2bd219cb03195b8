// The built program, run as a script would run it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "karvo-app-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    fs::path path;
};

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program (the built one unless `program` names a copy) with `args` (already quoted where
// needed) and `input` on its standard input, with a home folder of its own: a run without
// --prefs-dir never reaches the player's data. `env` adds variables (A=b ...).
Outcome RunApp(const std::string& args, const std::string& input = "", const fs::path& program = KARVO_APP_BINARY,
               const std::string& env = "") {
    TempFolder io;
    std::ofstream(io.path / "in") << input;
    const std::string home = (io.path / "home").string();
    const std::string command = "env HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_CACHE_HOME='" + home +
                                "/cache' " + env + " '" + program.string() + "' " + args + " < '" + (io.path / "in").string() +
                                "' > '" + (io.path / "out").string() + "' 2> '" + (io.path / "err").string() + "'";
    Outcome o;
    const int raw = std::system(command.c_str());
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadAll(io.path / "out");
    o.err = ReadAll(io.path / "err");
    return o;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(App, DrivesATestSceneAnsweringOneJsonLinePerCommand) {
    TempFolder prefs;
    ASSERT_FALSE(prefs.path.empty());
    const Outcome o = RunApp("--drive --prefs-dir '" + prefs.path.string() + "' --scene '" + TestScene("Layout") + "'",
                             "objects\nframes 3\nquit\n");
    EXPECT_EQ(o.status, 0) << o.err;
    const auto lines = LinesOf(o.out);
    ASSERT_EQ(lines.size(), 3u) << o.out << o.err;
    for (auto& line : lines) {
        const auto answer = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << line;
        EXPECT_EQ(answer["ok"], true) << line;
    }
    const auto objects = nlohmann::json::parse(lines[0])["objects"];
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects[0]["name"], "Board");
    // The app may run frames of its own before the first command.
    EXPECT_GE(nlohmann::json::parse(lines[1])["frame"].get<int>(), 3);
}

struct FlagCase {
    const char* name;
    std::string args;
    int status;
    const char* says = "";  // what the refusal names; what stdout holds, for a run that goes on
};

class AppFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(AppFlags, ExitWithTheDocumentedStatus) {
    const FlagCase& c = GetParam();
    const Outcome o = RunApp(c.args);
    EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.out << o.err;
    if (c.status == 2) {
        EXPECT_FALSE(o.err.empty()) << "a refused flag says why";
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    if (c.status == 0) {
        EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, AppFlags,
                         ::testing::Values(FlagCase{"Help", "--help", 0, "--drive"},
                                           FlagCase{"EveryFlagTakenWhole",
                                                    "--drive --mute --stats --reduce-motion --seed=18446744073709551615 "
                                                    "--scene 0",
                                                    0},
                                           FlagCase{"UnknownFlag", "--bogus", 2, "--bogus"},
                                           FlagCase{"BadSeed", "--drive --seed lots", 2, "--seed"},
                                           FlagCase{"NegativeSeed", "--drive --seed -1", 2, "--seed"},
                                           FlagCase{"SeedPastSixtyFourBits", "--drive --seed 18446744073709551616", 2, "--seed"},
                                           FlagCase{"SeedWithoutValue", "--drive --seed", 2, "--seed"},
                                           FlagCase{"SeedTwice", "--drive --seed 3 --seed 4", 2, "--seed"},
                                           FlagCase{"ShortenedFlag", "--dri", 2, "--drive"},
                                           FlagCase{"ValueOnAPlainFlag", "--drive --mute=no", 2, "--mute"},
                                           FlagCase{"StrayWord", "--drive extra", 2, "extra"},
                                           FlagCase{"SceneNumberOutOfRange", "--drive --scene 99", 2},
                                           FlagCase{"SceneNotInTheBuildList", "--drive --scene Nowhere", 2}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// HTTP and TLS come with the network module, which only a run with a score server loads: every
// other start is spared loading OpenSSL and its reading of its configuration.
TEST(App, OnlyARunWithAScoreServerLoadsTheHttpAndTlsLibraries) {
    TempFolder prefs;
    const std::string run = "--drive --prefs-dir '" + prefs.path.string() + "'";
    const Outcome plain = RunApp(run, "frames 2\nquit\n", KARVO_APP_BINARY, "LD_DEBUG=files");
    EXPECT_EQ(plain.status, 0) << plain.err;
    for (const char* library : {"karvo2048-net.so", "libcpp-httplib", "libssl", "libcrypto"})
        EXPECT_EQ(plain.err.find(library), std::string::npos) << library << " loaded by a run without a score server";

    // Nothing listens on the discard port: the run goes on without the server.
    const Outcome scored =
        RunApp(run + " --scores-url http://127.0.0.1:9", "frames 2\nquit\n", KARVO_APP_BINARY, "LD_DEBUG=files");
    EXPECT_EQ(scored.status, 0) << scored.err;
    for (const char* library : {"karvo2048-net.so", "libcpp-httplib", "libssl"})
        EXPECT_NE(scored.err.find(library), std::string::npos) << library << " not loaded for the score server";
}

TEST(App, WithoutItsNetworkModuleAScoreServerRunSaysWhichFileIsMissing) {
    // The executable alone, as if the module next to it had been lost.
    TempFolder dir;
    const fs::path alone = dir.path / "bin" / "karvo2048";
    fs::create_directories(alone.parent_path());
    fs::copy_file(KARVO_APP_BINARY, alone);
    const std::string run = "--drive --assets '" + std::string(KARVO_ASSETS_DIR) + "' --prefs-dir '" +
                            (dir.path / "prefs").string() + "'";
    const Outcome o = RunApp(run + " --scores-url http://127.0.0.1:9", "quit\n", alone);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("--scores-url"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("the network module " + (alone.parent_path() / "karvo2048-net.so").string()),
              std::string::npos)
        << o.err;
    // Without a score server the same copy plays.
    EXPECT_EQ(RunApp(run, "quit\n", alone).status, 0);
}

TEST(App, ABrokenSceneFileEndsTheRunWithItsError) {
    TempFolder prefs;
    const std::string broken = (TestAssets() / "broken" / "scenes" / "BadRectKey.json").string();
    const Outcome o = RunApp("--drive --prefs-dir '" + prefs.path.string() + "' --scene '" + broken + "'", "quit\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("BadRectKey.json"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("rect.position"), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
}

// A scene file given by path gets the checks of the shipped scenes: a board with a cell held twice
// is refused with the message, not played with a dead cell.
TEST(App, ASceneFileWhoseBoardHoldsACellTwiceIsRefused) {
    TempFolder folder;
    std::ifstream in(fs::path(KARVO_ASSETS_DIR) / "scenes" / "MainScene.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    bool moved = false;
    std::function<void(nlohmann::json&)> visit = [&](nlohmann::json& objects) {
        for (auto& o : objects) {
            if (o.value("name", "") == "Tile01")
                for (auto& c : o["components"])
                    if (c.value("type", "") == "Tile") c["indCol"] = 0, moved = true;
            if (o.contains("children")) visit(o["children"]);
        }
    };
    visit(scene["objects"]);
    ASSERT_TRUE(moved);
    const fs::path file = folder.path / "TwiceScene.json";
    std::ofstream(file) << scene.dump();
    const Outcome o = RunApp("--drive --prefs-dir '" + (folder.path / "prefs").string() + "' --scene '" + file.string() + "'",
                             "quit\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("(row 0, column 0) is also held by"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("TwiceScene.json"), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
}


// A number past the range of a double is refused like any other fault of the data, in each of the
// three ways a scene file reaches the program: named with its file and place, never an abort.
TEST(App, ANumberPastTheRangeOfADoubleIsRefusedWithItsPlaceWhereverTheSceneComesFrom) {
    TempFolder folder;
    const fs::path assets = folder.path / "assets";
    fs::create_directories(assets / "scenes");
    for (const char* part : {"fonts", "sounds", "Resources"}) fs::create_directory_symlink(fs::path(KARVO_ASSETS_DIR) / part, assets / part);
    fs::create_symlink(fs::path(KARVO_ASSETS_DIR) / "scenes" / "MainScene.json", assets / "scenes" / "MainScene.json");
    std::string menu = ReadAll(fs::path(KARVO_ASSETS_DIR) / "scenes" / "MainMenu.json");
    const size_t at = menu.find("\"pos\": [");
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + 8;
    menu.replace(from, menu.find(']', from) - from, "1e400, 0");
    std::ofstream(assets / "scenes" / "MainMenu.json") << menu;
    std::ofstream(folder.path / "Far.json") << menu;
    const std::string prefs = " --prefs-dir '" + (folder.path / "prefs").string() + "'";
    const struct {
        std::string args, file;
    } runs[] = {
        {"--check-assets --assets '" + assets.string() + "'", "MainMenu.json"},
        {"--drive --assets '" + assets.string() + "'" + prefs, "MainMenu.json"},
        {"--drive --scene '" + (folder.path / "Far.json").string() + "'" + prefs, "Far.json"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args);
        const Outcome o = RunApp(run.args, "quit\n");
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find(run.file + ": not valid JSON: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("number overflow parsing '1e400' at line "), std::string::npos) << o.err;
    }
}

// Where a program finds its assets is decided by what lies around it, never by a path compiled in:
// a copy without the installed assets beside it and without the build's note of the source tree
// refuses to start rather than read whatever sits at the build machine's paths.
TEST(App, TheAssetsAreFoundFromTheProgramsOwnPlaceOnly) {
    TempFolder folder;
    const fs::path bin = folder.path / "games" / "karvo2048";
    fs::create_directories(bin.parent_path());
    fs::copy_file(KARVO_APP_BINARY, bin);
    fs::permissions(bin, fs::perms::owner_all);
    auto runCopy = [&](const std::string& args) { return RunApp(args, "", bin); };

    Outcome o = runCopy("--check-assets");
    EXPECT_EQ(o.status, 2) << o.out << o.err;
    EXPECT_NE(o.err.find("no assets where this game was installed (" + (folder.path / "share" / "karvo2048").string() + ")"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.out.find("assets ok"), std::string::npos) << o.out;
    o = runCopy("--drive --prefs-dir '" + (folder.path / "prefs").string() + "'");
    EXPECT_EQ(o.status, 2) << o.out << o.err;
    EXPECT_FALSE(fs::exists(folder.path / "prefs")) << "refused before the data folder is opened";

    // Installed beside it, as an install lays them out.
    fs::create_directories(folder.path / "share" / "karvo2048");
    fs::create_directory_symlink(fs::path(KARVO_ASSETS_DIR) / "scenes", folder.path / "share" / "karvo2048" / "scenes");
    o = runCopy("--check-assets");
    EXPECT_EQ(o.out, "assets ok: " + (folder.path / "share" / "karvo2048").string() + "\n") << o.err;

    // A build folder's note of the source tree comes first; one naming nothing usable is refused.
    std::ofstream(bin.parent_path() / "karvo2048.assets") << KARVO_ASSETS_DIR << "\n";
    o = runCopy("--check-assets");
    EXPECT_EQ(o.out, std::string("assets ok: ") + KARVO_ASSETS_DIR + "\n") << o.err;
    std::ofstream(bin.parent_path() / "karvo2048.assets") << (folder.path / "nowhere").string() << "\n";
    o = runCopy("--check-assets");
    EXPECT_EQ(o.status, 2) << o.out << o.err;
    EXPECT_NE(o.err.find("karvo2048.assets names the assets folder '" + (folder.path / "nowhere").string() + "'"),
              std::string::npos)
        << o.err;
    o = runCopy("--check-assets --assets '" + std::string(KARVO_ASSETS_DIR) + "'");
    EXPECT_EQ(o.status, 0) << "--assets wins over both: " << o.err;
}

}  // namespace
}  // namespace enginetest
