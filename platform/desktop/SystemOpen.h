#pragma once
// Handing a web address or a file to the desktop's own handler (the browser, the picture viewer),
// and the on-screen notes the desktop's stand-ins show in place of the phone's screens.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Opens `target` with the system's handler; false with the reason when it couldn't be started.
using Launcher = std::function<bool(const std::string& target, std::string& error)>;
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

// A file's path as a note shows it: the home folder as "~", so a note that ends up in a picture or
// over someone's shoulder doesn't give the user's name.
std::string PathForNote(const std::string& file);

}  // namespace platform
