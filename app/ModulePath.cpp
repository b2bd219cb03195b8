/*
 * Finds a module from the running executable's real path, read from /proc, so neither the working
 * folder nor a symlink used to start the game matters.
 */
#include "app/ModulePath.h"

#include <system_error>

#include "BuildSettings.h"

namespace app {

std::filesystem::path ModulePath(const char* name) {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const auto beside = exe.parent_path() / name;
    if (std::filesystem::exists(beside, error)) return beside;
    auto installed = (exe.parent_path() / build::InstalledModuleDir / name).lexically_normal();
    // When neither exists, the caller still gets a path to name in its error.
    return std::filesystem::exists(installed, error) ? installed : beside;
}

}  // namespace app
