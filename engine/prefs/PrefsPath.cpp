#include "engine/prefs/PrefsPath.h"

#include "engine/core/UserFolders.h"

namespace engine {

std::filesystem::path DefaultPrefsFolder(std::string_view appName) {
    return XdgUserFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share", appName);
}

}  // namespace engine
