#include "platform/portable/BrowserUrlLauncher.h"

#include <memory>

namespace platform {

BrowserUrlLauncher::BrowserUrlLauncher(std::string packageIdentifier, std::string storeWebPage, PageOpener open, Note note)
    : storeLink("market://details?id=" + packageIdentifier),
      storeWebPage(std::move(storeWebPage)),
      open(std::move(open)),
      note(std::move(note)) {}

bool BrowserUrlLauncher::OpenURL(std::string_view url) {
    // Unanswered yet counts as taken; an answer at once is the answer. A later one lands in the
    // shared flag, never in this frame.
    auto opened = std::make_shared<bool>(true);
    OpenURLWithOutcome(url, [opened](bool ok) { *opened = ok; });
    return *opened;
}

void BrowserUrlLauncher::OpenURLWithOutcome(std::string_view url, OpenOutcome outcome) {
    std::string target;
    if (url == storeLink) target = storeWebPage;
    else if (url.starts_with("https://") || url.starts_with("http://")) target = std::string(url);
    if (target.empty()) {
        if (note) note("NOTE_LINK_REFUSED", "");
        if (outcome) outcome(false);
        return;
    }
    lastOpened = target;
    // No browser could start: the player can still type the address.
    auto answer = [note = note, target, outcome = std::move(outcome)](bool opened, const std::string&) {
        if (!opened && note) note("NOTE_OPEN_PAGE", target);
        if (outcome) outcome(opened);
    };
    if (open) open(target, std::move(answer));
    else answer(false, "");
}

}  // namespace platform
