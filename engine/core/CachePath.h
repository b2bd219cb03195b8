#pragma once
#include <filesystem>
#include <string_view>

namespace engine {

// The folder for files the app can lose at any time (a picture to share, a converted asset), as
// desktop Linux expects it: $XDG_CACHE_HOME/<appName>/, or $HOME/.cache/<appName>/ when
// XDG_CACHE_HOME is unset, empty or relative. The home folder falls back to the user database when
// HOME is unset. Empty when there is no home at all or appName is not a single plain folder name.
// The folder is not created.
std::filesystem::path DefaultCacheFolder(std::string_view appName);

}  // namespace engine
