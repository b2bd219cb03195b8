#pragma once
// Where desktop Linux keeps a user's files of one kind: $<xdgVariable>/<appName>/, or
// $HOME/<homeRelative>/<appName>/ when the variable is unset, empty or relative (the XDG rules
// ignore relative values). The home folder falls back to the user database when HOME is unset.
// Empty when there is no home at all or appName is not a single plain folder name. The result
// ends with a separator, as SDL_GetPrefPath returns it; nothing is created.
#include <filesystem>
#include <string_view>

namespace engine {

std::filesystem::path XdgUserFolder(const char* xdgVariable, const std::filesystem::path& homeRelative,
                                    std::string_view appName);

}  // namespace engine
