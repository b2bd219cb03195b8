/*
 * Opens web addresses through the launcher it was given and swaps the app's own store link for a
 * web page. Other links are refused with a note.
 */
#include "platform/desktop/DesktopUrlLauncher.h"

namespace platform {

DesktopUrlLauncher::DesktopUrlLauncher(std::string packageIdentifier, std::string storeWebPage, Launcher launch, Note note)
    : storeLink("market://details?id=" + packageIdentifier),
      storeWebPage(std::move(storeWebPage)),
      launch(std::move(launch)),
      note(std::move(note)) {}

bool DesktopUrlLauncher::OpenURL(std::string_view url) {
    std::string target;
    // Only an exact match is swapped; a market link to another package leaves target empty and is
    // refused.
    if (url == storeLink) target = storeWebPage;
    else if (url.starts_with("https://") || url.starts_with("http://")) target = std::string(url);
    if (target.empty()) {
        if (note) note("NOTE_LINK_REFUSED", "");
        return false;
    }
    // Recorded before the launch, so it also holds addresses that failed to open.
    lastOpened = target;
    std::string error;
    if (launch && launch(target, error)) return true;
    // No browser to start: the player can still type the address.
    if (note) note("NOTE_OPEN_PAGE", target);
    return false;
}

}  // namespace platform
