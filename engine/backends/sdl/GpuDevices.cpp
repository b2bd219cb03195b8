/*
 * Judges by the names of device nodes alone; no device is opened to see whether it works.
 */
#include "engine/backends/sdl/GpuDevices.h"

#include <string>
#include <system_error>

namespace engine {

namespace {
bool AnyStartingWith(const std::filesystem::path& folder, const char* prefix) {
    std::error_code error;
    // A missing or unreadable folder sets error instead of throwing, and so counts as no match.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with(prefix)) return true;
    return false;
}
}  // namespace

bool HasGpuDevice(const std::filesystem::path& devices) {
    return AnyStartingWith(devices / "dri", "card") || AnyStartingWith(devices / "dri", "renderD") ||
           AnyStartingWith(devices, "nvidia");
}

}  // namespace engine
