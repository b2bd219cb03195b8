#pragma once
// The windowed backend of this build, or nullptr with the reason when it has none.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Backend.h"
#include "engine/core/Log.h"

namespace app {

std::unique_ptr<engine::Backend> CreateWindowBackend(bool mute, engine::Log& log, const std::filesystem::path& assets,
                                                     std::string& error);

}  // namespace app
