/*
 * Stands in for the clipboard by refusing every copy, whatever the text.
 */
#include "app/Clipboard.h"

namespace app {

bool CopyToClipboard(const std::string&) {
    return false;
}

}  // namespace app
