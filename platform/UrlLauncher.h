#pragma once
// Opens a URL with the system (the store's app page, "market://details?id=..."). Returns whether
// the system took it; it doesn't wait for whatever opens it. Called on the game's main thread.
#include <string_view>

namespace platform {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool OpenURL(std::string_view url) = 0;
};

}  // namespace platform
