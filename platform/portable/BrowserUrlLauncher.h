#pragma once
// A URL launcher where the platform has no store app (the desktop, the page): the store link of this
// app ("market://details?id=" and its identifier) opens the store's web page in the browser instead. Other web addresses (http and
// https) open as they are; anything else is refused. Without an opener (a driven run, which must
// not start programs) the address is shown as a note, as it is when the opener reports, at once or
// later, that nothing opened.
#include <string>

#include "platform/UrlLauncher.h"
#include "platform/portable/Note.h"
#include "platform/portable/PageOpener.h"

namespace platform {

class BrowserUrlLauncher final : public UrlLauncher {
public:
    BrowserUrlLauncher(std::string packageIdentifier, std::string storeWebPage, PageOpener open, Note note);
    // False when the address was refused or the opener failed at once; true when it opened or its
    // answer is still to come.
    bool OpenURL(std::string_view url) override;
    void OpenURLWithOutcome(std::string_view url, OpenOutcome outcome) override;

    // The last address handed to the launcher or shown, for tests.
    const std::string& LastOpened() const { return lastOpened; }

private:
    std::string storeLink;
    std::string storeWebPage;
    PageOpener open;
    Note note;
    std::string lastOpened;
};

}  // namespace platform
