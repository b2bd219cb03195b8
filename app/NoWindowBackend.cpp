/*
 * Stands in for the window backend: it creates none and gives the reason, which Run prints before
 * returning 1.
 */
#include "app/WindowBackend.h"

namespace app {

std::unique_ptr<engine::Backend> CreateWindowBackend(bool, engine::Log&, const std::filesystem::path&, std::string& error) {
    error = "this build has no window backend; run with --drive for the headless game";
    return nullptr;
}

}  // namespace app
