/*
 * Makes a folder together with its missing parents and gives its path back, or an empty path and
 * the reason.
 */
#include "platform/CacheFolder.h"

#include <system_error>

namespace platform {

std::filesystem::path MadeFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // is_directory overwrites ec, so it runs only when creating reported no error.
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        error = "the cache folder " + folder.string() + " can't be made: " + (ec ? ec.message() : "not a folder");
        return {};
    }
    return folder;
}

}  // namespace platform
