/*
 * Picks the folder for preferences and shortens a path under HOME to ~ for display.
 */
#include "engine/prefs/PrefsPath.h"

#include <cstdlib>

#include "engine/core/UserFolders.h"

namespace engine {

std::filesystem::path DefaultPrefsFolder(std::string_view appName) {
    return XdgUserFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share", appName);
}

std::string PathForNote(const std::string& file) {
    const char* home = std::getenv("HOME");
    std::string prefix = home ? home : "";
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // The slash check keeps a home of /home/a from matching /home/ab/x; a HOME of / is never
    // shortened.
    if (prefix.size() > 1 && file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0 &&
        file[prefix.size()] == '/')
        return "~" + file.substr(prefix.size());
    return file;
}

}  // namespace engine
