// The program with its window backend, run as a player or a script would run it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/engine/backends/sdl/SdlTestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. The status stays -1 unless the run ended with an
// ordinary exit.
struct Outcome {
    int status = -1;
    std::string out, err;
};

class SdlApp : public ::testing::Test {
protected:
    SdlApp() {
        std::string pattern = (fs::temp_directory_path() / "karvo-sdlapp-XXXXXX").string();
        // mkdtemp writes its random letters over the X's in place, so the pattern itself becomes
        // the folder's name.
        if (::mkdtemp(pattern.data())) dir = pattern;
    }
    ~SdlApp() override {
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing, which a destructor must
        // not do.
        fs::remove_all(dir, ignored);
    }
    static std::string ReadAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // `env` goes before the program: variables to set (A=b) or to drop (-u A).
    Outcome Run(const std::string& env, const std::string& args, const std::string& input,
                const std::string& binary = KARVO_APP_BINARY) {
        // The temporary stream closes at the end of this statement, so the input is on disk before
        // the shell opens it.
        std::ofstream(dir / "in") << input;
        // The paths built here are in single quotes, while env and args go in bare so that one
        // string can carry several words. A caller with a path inside args has to quote it there
        // itself, as the scene and assets options below do.
        const std::string command = "env " + env + " '" + binary + "' --prefs-dir '" + (dir / "prefs").string() +
                                    "' " + args + " < '" + (dir / "in").string() + "' > '" + (dir / "out").string() +
                                    "' 2> '" + (dir / "err").string() + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(dir / "out"), ReadAll(dir / "err")};
    }

    fs::path dir;
};

TEST_F(SdlApp, WithNoDisplayTheGameSaysHowToRunItAndStops) {
    // All three variables are dropped so that a desktop session running the tests can't lend the
    // program its display.
    const Outcome o = Run("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "", "");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no display"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--drive"), std::string::npos) << o.err;
}

TEST_F(SdlApp, WithoutItsWindowModuleTheGameStillDrivesHeadlessAndSaysWhyThereIsNoWindow) {
    // The executable alone, as if the module next to it had been lost.
    const fs::path alone = dir / "bin" / "karvo2048";
    fs::create_directories(alone.parent_path());
    fs::copy_file(KARVO_APP_BINARY, alone);
    // The copy stands away from its usual surroundings, so the assets folder is named outright.
    // The trailing space lets further options be appended.
    const std::string assets = "--assets '" + std::string(KARVO_ASSETS_DIR) + "' ";
    const Outcome headless = Run("", assets + "--drive", "scene\nquit\n", alone.string());
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_NE(headless.out.find(R"("name":"MainMenu")"), std::string::npos) << headless.out;

    const Outcome window = Run("SDL_VIDEODRIVER=offscreen", assets + "--drive --window", "quit\n", alone.string());
    EXPECT_EQ(window.status, 1);
    // The message has to name the path beside the copied executable, which shows the module is
    // sought there and not at the place of the build.
    EXPECT_NE(window.err.find("the window module " + (alone.parent_path() / "karvo2048-window.so").string()),
              std::string::npos)
        << window.err;
    EXPECT_NE(window.err.find("--drive"), std::string::npos) << window.err;
}

TEST_F(SdlApp, ADrivenWindowTakesScreenshotsAndReportsFrameFigures) {
    const fs::path shot = dir / "shot.png";
    const Outcome o = Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
                          "--drive --window --stats --scene '" + sdltest::ShowcaseScene().string() + "'",
                          "frames 3\nscreenshot \"" + shot.string() + "\"\nquit\n");
    // The rest reads what a good run leaves behind, so a failed one ends the test here with its
    // error text.
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find(R"({"ok":true,"file":)"), std::string::npos) << o.out;
    sdltest::Picture picture;
    ASSERT_TRUE(sdltest::ReadPng(shot, picture));
    EXPECT_TRUE(picture.rgb);
    EXPECT_GT(picture.width, 0);
    EXPECT_TRUE(sdltest::Near(picture.At(picture.width / 2, picture.height / 2), 0x2a, 0x6f, 0xdb));

    // The figures go to the error stream with --drive: its standard output is answers only.
    nlohmann::json stats;
    std::istringstream lines(o.err);
    // The figures share the stream with other messages, so the line is picked by how it starts. If
    // none matches, stats stays null and the is_object check below stops the test before any field
    // is read.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("{\"firstFrameSeconds\"")) stats = nlohmann::json::parse(line);
    ASSERT_TRUE(stats.is_object()) << o.err;
    EXPECT_GE(stats["framesPresented"].get<int>(), 1);
    EXPECT_GT(stats["firstFrameSeconds"].get<double>(), 0);
    EXPECT_TRUE(stats["cpuMsPerFrame"]["median"].is_number());
    EXPECT_TRUE(stats["cpuMsPerFrame"]["p99"].is_number());
}

}  // namespace
}  // namespace engine
