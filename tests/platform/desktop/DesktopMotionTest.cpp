// The desktop's animation switch, read through a stand-in gsettings put first on the search path.
#include "platform/desktop/DesktopMotion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// White space around the word is ignored, so "  false  \n" turns motion off. The word must match
// whole: "falsehood" starts with it and still leaves motion on, as do an empty answer and an error
// text.
TEST(DesktopMotion, OnlyAnAnswerOfFalseTurnsMotionOff) {
    struct Case {
        const char* answer;
        bool off;
    };
    for (const Case c : {Case{"false\n", true}, Case{"  false  \n", true}, Case{"true\n", false}, Case{"", false},
                         Case{"No such key “enable-animations”\n", false}, Case{"falsehood\n", false}}) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(platform::AnimationsOffInGsettingsAnswer(c.answer), c.off);
    }
}

class FakeGsettings : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("karvo-gsettings-" + std::to_string(::getpid()));
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    // Builds the search path from oldPath, not the current one, so repeated calls replace the
    // script without lengthening the path.
    void Install(const std::string& body) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "gsettings") << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(dir / "gsettings", std::filesystem::perms::owner_all);
        ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        std::filesystem::remove_all(dir);
    }
};

TEST_F(FakeGsettings, TheDesktopsSwitchIsReadAndASlowOrFailingAnswerLeavesMotionOn) {
    // The script prints false only if its third argument is the animation key, so asking for
    // another key fails here.
    Install("[ \"$3\" = enable-animations ] && echo false");
    EXPECT_TRUE(platform::DesktopAsksReducedMotion());
    Install("echo true");
    EXPECT_FALSE(platform::DesktopAsksReducedMotion());
    // The printed false alone would turn motion off; the failing exit status overrules it.
    Install("echo false; exit 1");
    EXPECT_FALSE(platform::DesktopAsksReducedMotion());

    Install("exec sleep 5");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::DesktopAsksReducedMotion(std::chrono::milliseconds(200)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "the start waits no longer than the bound";

    ::setenv("PATH", dir.string().c_str(), 1);
    // The search path now holds this folder alone, so a real gsettings on the machine can't answer
    // instead.
    std::filesystem::remove(dir / "gsettings");
    EXPECT_FALSE(platform::DesktopAsksReducedMotion()) << "no gsettings at all";
}

}  // namespace
