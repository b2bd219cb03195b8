#pragma once
// A send intent where the platform has no share screen (the desktop, the page): the text goes to
// the clipboard, ready to paste into
// any message, and a note says so. Without a clipboard (no window) the text is kept and shown in
// the note itself, so the player can still copy it by hand.
#include <functional>
#include <string>

#include "platform/SendIntent.h"
#include "platform/portable/Note.h"

namespace platform {

using Clipboard = std::function<bool(const std::string& text)>;

class ClipboardSendIntent final : public SendIntent {
public:
    ClipboardSendIntent(Clipboard clipboard, Note note) : clipboard(std::move(clipboard)), note(std::move(note)) {}
    bool Send(std::string_view subject, std::string_view text, std::string_view mimeType) override;

    // The text of the last share, copied or not.
    const std::string& KeptText() const { return kept; }

private:
    Clipboard clipboard;
    Note note;
    std::string kept;
};

}  // namespace platform
