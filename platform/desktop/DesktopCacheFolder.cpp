/*
 * Passes its folder on to MadeFolder, or returns an empty path with a reason when none was given.
 */
#include "platform/desktop/DesktopCacheFolder.h"

namespace platform {

std::filesystem::path DesktopCacheFolder::Path(std::string& error) {
    if (folder.empty()) {
        error = "there is no cache folder (no home folder)";
        return {};
    }
    return MadeFolder(folder, error);
}

}  // namespace platform
