/*
 * Checks SetWindowIcon by what it leaves in the log, on a hidden SDL window. A small PNG is
 * written to a temporary file and read back as bytes; the window is then given those bytes whole,
 * no bytes, garbage, and the first half of the PNG. Each case has its own Log, so the lines
 * counted come from that one call.
 */
#include "engine/backends/sdl/SdlWindowIcon.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/PngWriter.h"
#include "tests/engine/backends/sdl/SdlTestSupport.h"

namespace engine {
namespace {

std::vector<unsigned char> SmallPng() {
    // The process id keeps test processes that run at the same time from writing or removing each
    // other's file.
    const auto file = std::filesystem::temp_directory_path() / ("karvo-icon-" + std::to_string(::getpid()) + ".png");
    std::vector<std::uint8_t> rgb(8 * 8 * 3, 200);
    std::string error;
    EXPECT_TRUE(WritePngRgb(file, rgb.data(), 8, 8, error)) << error;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    return bytes;
}

TEST(SdlWindowIcon, AReadablePngIsSetAndABrokenOneIsLoggedAndLeftOut) {
    sdltest::UseNoDisplay();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("icon", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const auto png = SmallPng();
    // With more than 16 bytes, the half used below has at least 8, the length of the PNG
    // signature, so it still starts like a PNG.
    ASSERT_GT(png.size(), 16u);
    const std::vector<unsigned char> garbage(100, 0x5a);
    struct Case {
        const char* what;
        std::span<const unsigned char> bytes;
        bool logged;
    };
    const Case cases[] = {
        {"a PNG", png, false},
        {"no icon", {}, false},
        {"not a PNG", garbage, true},
        {"a PNG cut in half", std::span(png).first(png.size() / 2), true},
    };
    for (const auto& c : cases) {
        Log log;
        log.echoToStderr = false;
        SetWindowIcon(window, c.bytes, log);
        const auto lines = log.AllLines();
        // Asserted rather than expected, because lines[0] is read next.
        ASSERT_EQ(lines.size(), c.logged ? 1u : 0u) << c.what;
        if (c.logged) {
            EXPECT_EQ(lines[0].level, LogLevel::Error) << c.what;
            EXPECT_NE(lines[0].text.find("window's icon"), std::string::npos) << lines[0].text;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
}  // namespace engine
