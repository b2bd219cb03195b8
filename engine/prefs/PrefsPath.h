#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// The folder the player's preferences live in, as desktop Linux expects it:
// $XDG_DATA_HOME/<appName>/, or $HOME/.local/share/<appName>/ when XDG_DATA_HOME is unset, empty
// or relative (the XDG rules ignore relative values). The home folder falls back to the user
// database when HOME is unset. Empty when there is no home at all or appName is not a single
// plain folder name; the caller then keeps preferences in memory only.
std::filesystem::path DefaultPrefsFolder(std::string_view appName);

// A path as a note shows it to the player: the home folder as ~, so that a note (or a picture of
// one) doesn't carry the user's name.
std::string PathForNote(const std::string& file);

}  // namespace engine
