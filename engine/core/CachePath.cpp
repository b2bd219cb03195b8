/*
 * Supplies XdgUserFolder with the cache variable and its fallback under home.
 */
#include "engine/core/CachePath.h"

#include "engine/core/UserFolders.h"

namespace engine {

std::filesystem::path DefaultCacheFolder(std::string_view appName) {
    return XdgUserFolder("XDG_CACHE_HOME", ".cache", appName);
}

}  // namespace engine
