/*
 * Tries the clipboard first, falls back to a note holding the text, and reports success in both
 * cases.
 */
#include "platform/portable/ClipboardSendIntent.h"

namespace platform {

bool ClipboardSendIntent::Send(std::string_view, std::string_view text, std::string_view) {
    kept = std::string(text);
    if (clipboard && clipboard(kept)) {
        if (note) note("NOTE_SHARE_COPIED", "");
    } else if (note) {
        note("NOTE_SHARE_TEXT", "\n" + kept);
    }
    return true;
}

}  // namespace platform
