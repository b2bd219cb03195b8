#pragma once
// The app's identity from the build settings the app passes in, where the platform has no package
// of its own to ask (the desktop, the page).
#include <string>

#include "platform/AppInfo.h"

namespace platform {

class BuildAppInfo final : public AppInfo {
public:
    BuildAppInfo(std::string identifier, std::string version) : identifier(std::move(identifier)), version(std::move(version)) {}
    std::string PackageIdentifier() const override { return identifier; }
    std::string VersionText() const override { return version; }

private:
    std::string identifier;
    std::string version;
};

}  // namespace platform
