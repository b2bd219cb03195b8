/*
 * Creates the SDL backend by a direct call, setting only the assets folder and the mute switch and
 * leaving the rest of the config at its defaults.
 */
#include "app/WindowBackend.h"
#include "engine/backends/sdl/SdlBackend.h"

namespace app {

std::unique_ptr<engine::Backend> CreateWindowBackend(bool mute, engine::Log& log, const std::filesystem::path& assets,
                                                     std::string& error) {
    engine::SdlBackendConfig config;
    config.assetsDir = assets;
    config.mute = mute;
    return engine::SdlBackend::Create(config, log, error);
}

}  // namespace app
