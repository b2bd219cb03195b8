#pragma once
// Whether the desktop asks for reduced motion: GNOME's "enable-animations" switched off.
#include <chrono>
#include <string>

namespace platform {

// What `gsettings get org.gnome.desktop.interface enable-animations` printed, read as the setting:
// true only for "false". Anything else (another desktop, no such key) leaves motion on.
bool AnimationsOffInGsettingsAnswer(const std::string& answer);

// Asks gsettings once, waiting at most `bound`; false when gsettings is missing, fails or is slow.
bool DesktopAsksReducedMotion(std::chrono::milliseconds bound = std::chrono::milliseconds(300));

}  // namespace platform
