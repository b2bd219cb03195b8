#pragma once
// What the installed app says about itself at run time: its package identifier
// ("com.example.game") and the version text shown to the player.
#include <string>

namespace platform {

class AppInfo {
public:
    virtual ~AppInfo() = default;
    virtual std::string PackageIdentifier() const = 0;
    virtual std::string VersionText() const = 0;
};

}  // namespace platform
