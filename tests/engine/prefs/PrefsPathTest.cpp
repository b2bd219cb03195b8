// The default data folder: XDG_DATA_HOME, then HOME, then the user database; an app name that
// would leave the folder gives none.
#include "engine/prefs/PrefsPath.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Both variables belong to the whole process, so their values are recorded before each test and
// put back after it, also when the test skips itself.
class PrefsPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so
            // TearDown can unset it again. The text is copied because a later setenv may
            // invalidate the pointer getenv gave.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    static void Env(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(PrefsPathTest, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* app;
        const char* expected;
    };
    // A trailing slash in XDG_DATA_HOME isn't doubled. An empty or relative value counts as unset
    // and HOME decides. In the last three rows the app name alone makes the result empty, though
    // both variables are usable.
    const Case cases[] = {
        {"/xdg/data", "/home/p", "karvo", "/xdg/data/karvo/"},
        {"/xdg/data/", "/home/p", "karvo", "/xdg/data/karvo/"},
        {nullptr, "/home/p", "karvo", "/home/p/.local/share/karvo/"},
        {"", "/home/p", "karvo", "/home/p/.local/share/karvo/"},
        {"relative/dir", "/home/p", "karvo", "/home/p/.local/share/karvo/"},
        {"/xdg", "/home/p", "", ""},
        {"/xdg", "/home/p", "..", ""},
        {"/xdg", "/home/p", "a/b", ""},
    };
    for (const auto& c : cases) {
        Env("XDG_DATA_HOME", c.xdg);
        Env("HOME", c.home);
        EXPECT_EQ(DefaultPrefsFolder(c.app).string(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " app=" << c.app;
    }
}

TEST_F(PrefsPathTest, WithoutHomeUsesTheUserDatabase) {
    Env("XDG_DATA_HOME", nullptr);
    Env("HOME", nullptr);
    fs::path folder = DefaultPrefsFolder("karvo");
    if (folder.empty()) GTEST_SKIP() << "this user has no home folder in the user database";
    EXPECT_TRUE(folder.is_absolute()) << folder;
    // The folder ends in a slash, so its own filename() is empty; parent_path() takes off only
    // that slash and leaves "karvo" as the last part.
    EXPECT_EQ(folder.parent_path().filename(), "karvo") << folder;
}

}  // namespace
}  // namespace engine
