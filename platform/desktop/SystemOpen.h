#pragma once
// Handing a web address or a file to the desktop's own handler (the browser, the picture viewer).
#include <chrono>
#include <string>

#include "engine/prefs/PrefsPath.h"
#include "platform/portable/Note.h"
#include "platform/portable/PageOpener.h"

namespace platform {

using engine::PathForNote;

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
