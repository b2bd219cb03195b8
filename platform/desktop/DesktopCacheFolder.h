#pragma once
// A fixed folder (the user's cache folder of the app, or one the app chose), created when first
// asked for.
#include <filesystem>

#include "platform/CacheFolder.h"

namespace platform {

class DesktopCacheFolder final : public CacheFolder {
public:
    explicit DesktopCacheFolder(std::filesystem::path folder) : folder(std::move(folder)) {}
    std::filesystem::path Path(std::string& error) override;

private:
    std::filesystem::path folder;
};

}  // namespace platform
