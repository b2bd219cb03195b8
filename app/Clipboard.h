#pragma once
// The desktop's clipboard, for the stand-in of the phone's send intent. False when there is none
// (a run without a window, or a build without the window backend).
#include <string>

namespace app {

bool CopyToClipboard(const std::string& text);

}  // namespace app
