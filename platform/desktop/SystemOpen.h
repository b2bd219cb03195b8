#pragma once
// Handing a web address or a file to the desktop's own handler (the browser, the picture viewer),
// and the on-screen notes the desktop's stand-ins show in place of the phone's screens.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "engine/prefs/PrefsPath.h"

namespace platform {

using engine::PathForNote;

// Opens `target` with the system's handler; false with the reason when it couldn't be started.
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
// Shows a short note to the player: the text of a translation key followed by `detail`.
using Note = std::function<void(std::string_view key, std::string_view detail)>;

// Starts "xdg-open" with the target as its one argument, straight from the program's search path
// and never through a shell; its output goes nowhere and the call doesn't wait for it. Refuses an
// empty target, one that starts with '-' (it would read as an option) and one with a control
// character.
bool OpenWithSystemHandler(const std::string& target, std::string& error);
// The same, waiting up to `bound` for xdg-open's own answer: an exit status other than 0 (no
// handler for the address, none that could start) is a failure with that status as the reason.
// Still running at the bound counts as opened.
bool OpenWithSystemHandlerChecked(const std::string& target, std::string& error,
                                  std::chrono::milliseconds bound = std::chrono::seconds(3));
// The checked form on a thread of its own, so the caller never waits: `done` is called once, on
// that thread, with the outcome. Its caller hands it back to the game's thread.
void OpenWithSystemHandlerLater(const std::string& target, Opened done,
                                std::chrono::milliseconds bound = std::chrono::seconds(3));

}  // namespace platform
