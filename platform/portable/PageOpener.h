#pragma once
// Handing a web address to whatever opens it on this platform (the desktop's browser, a new tab).
#include <functional>
#include <string>

namespace platform {

// Opens `target`; false with the reason when it couldn't be started.
using Launcher = std::function<bool(const std::string& target, std::string& error)>;
// How an opening ended, told once: whether it opened, and the reason when it didn't.
using Opened = std::function<void(bool opened, const std::string& error)>;
// Opens `target` and tells `done` how it went, on the game's main thread: at once or later.
using PageOpener = std::function<void(const std::string& target, Opened done)>;
// A launcher that answers at once as an opener (an empty launcher stays empty).
inline PageOpener OpenAtOnce(Launcher launch) {
    if (!launch) return {};
    return [launch = std::move(launch)](const std::string& target, Opened done) {
        std::string error;
        const bool opened = launch(target, error);
        if (done) done(opened, error);
    };
}

}  // namespace platform
