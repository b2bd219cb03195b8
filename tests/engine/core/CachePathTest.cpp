/*
 * Checks which folder DefaultCacheFolder picks from the environment and which names it refuses.
 * Each variable is set through a guard that puts the old value back, so one case can't leak into
 * the next.
 */
#include "engine/core/CachePath.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace engine {
namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name(name) {
        // Copied into a string, as a later setenv may invalidate what getenv returned.
        if (const char* old = std::getenv(name)) previous = old;
        // An empty string is set as such and only nullopt unsets the variable: the cases need
        // both.
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous) setenv(name, previous->c_str(), 1);
        else unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(CachePath, FollowsTheXdgCacheRules) {
    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"/var/cache/me", "/var/cache/me/karvo2048/"},
        {std::nullopt, "/home/player/.cache/karvo2048/"},
        {"", "/home/player/.cache/karvo2048/"},
        {"relative/cache", "/home/player/.cache/karvo2048/"},
    };
    ScopedEnv home("HOME", "/home/player");
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        EXPECT_EQ(DefaultCacheFolder("karvo2048").string(), c.expected) << c.xdg.value_or("(unset)");
    }
}

TEST(CachePath, RefusesNamesThatAreNotOnePlainFolder) {
    ScopedEnv xdg("XDG_CACHE_HOME", "/tmp/cache");
    for (const char* bad : {"", ".", "..", "a/b", "/abs"}) EXPECT_TRUE(DefaultCacheFolder(bad).empty()) << bad;
    // The length is passed because a bare literal would end at the null and read as "a".
    EXPECT_TRUE(DefaultCacheFolder(std::string_view("a\0b", 3)).empty());
}

}  // namespace
}  // namespace engine
