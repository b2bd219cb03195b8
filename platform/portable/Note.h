#pragma once
// A short note shown to the player where a platform has no screen of its own for something (a
// shared text, an address that didn't open, the game services' lists).
#include <functional>
#include <string_view>

namespace platform {

// Shows the text of a translation key followed by `detail`.
using Note = std::function<void(std::string_view key, std::string_view detail)>;

}  // namespace platform
