#include "platform/desktop/DesktopCacheFolder.h"

#include <system_error>

namespace platform {

std::filesystem::path DesktopCacheFolder::Path(std::string& error) {
    if (folder.empty()) {
        error = "there is no cache folder (no home folder)";
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        error = "the cache folder " + folder.string() + " can't be made: " + (ec ? ec.message() : "not a folder");
        return {};
    }
    return folder;
}

}  // namespace platform
