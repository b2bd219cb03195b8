#pragma once
// Opens a URL with the system (the store's app page, "market://details?id=..."). Called on the
// game's main thread.
#include <functional>
#include <string_view>

namespace platform {

// Whether the page opened, told once on the game's main thread: before OpenURLWithOutcome returns
// where the system answers at once, later where it learns only afterwards (the desktop's opener).
using OpenOutcome = std::function<void(bool opened)>;

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether the system took it; it doesn't wait for whatever opens it.
    virtual bool OpenURL(std::string_view url) = 0;
    // The same, with the final word on it told to `outcome`. A system that answers at once tells
    // OpenURL's answer.
    virtual void OpenURLWithOutcome(std::string_view url, OpenOutcome outcome) {
        const bool opened = OpenURL(url);
        if (outcome) outcome(opened);
    }
};

}  // namespace platform
