#pragma once
// The operating system's own short notice ("toast"). Show() only hands the message over and never
// waits: on Android the notice is made later on the activity's user-interface thread, so an
// implementation copies what it needs. When the system can't show one (no activity yet), nothing
// is shown and nothing is reported. Called on the game's main thread.
#include <string_view>

namespace platform {

class SystemToast {
public:
    virtual ~SystemToast() = default;
    virtual void Show(std::string_view message) = 0;
};

}  // namespace platform
