#pragma once
// Where a program finds the assets it ships with, with no path compiled in: a copy of an installed
// program reads only what was installed with it.
#include <filesystem>
#include <string>

namespace engine {

// `given` (the --assets folder) when set; else, in a build folder, the folder named in the file
// `marker` beside the executable (the build writes it, the install leaves it out); else `installed`,
// relative to the executable's own folder. False with `error` saying what to do when none serves.
bool FindAssetsFolder(const std::filesystem::path& given, const char* marker, const std::filesystem::path& installed,
                      std::filesystem::path& folder, std::string& error);

}  // namespace engine
