/*
 * Builds the path of an application's user folder from an environment variable, or from the home
 * folder when that variable gives no absolute path.
 */
#include "engine/core/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

namespace {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, so 16384 bytes stand in.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 even when the user has no entry; only `found` tells.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

}  // namespace

std::filesystem::path XdgUserFolder(const char* xdgVariable, const std::filesystem::path& homeRelative,
                                    std::string_view appName) {
    // A slash or ".." would lead out of the base folder, and a NUL would cut the path short in
    // system calls.
    if (appName.empty() || appName == "." || appName == ".." || appName.find('/') != std::string_view::npos ||
        appName.find('\0') != std::string_view::npos)
        return {};
    std::filesystem::path base;
    if (const char* xdg = std::getenv(xdgVariable); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::filesystem::path home = HomeFolder();
        if (home.empty()) return {};
        base = home / homeRelative;
    }
    return base / std::string(appName) / "";
}

}  // namespace engine
