#pragma once
// The desktop build's identity, from the build settings the app passes in.
#include <string>

#include "platform/AppInfo.h"

namespace platform {

class DesktopAppInfo final : public AppInfo {
public:
    DesktopAppInfo(std::string identifier, std::string version) : identifier(std::move(identifier)), version(std::move(version)) {}
    std::string PackageIdentifier() const override { return identifier; }
    std::string VersionText() const override { return version; }

private:
    std::string identifier;
    std::string version;
};

}  // namespace platform
