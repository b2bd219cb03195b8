#pragma once
// Where a module of the game is: next to the executable in a build folder, in the private library
// folder of an installed game (found from the executable's own place, so that any prefix works),
// never through a search path. With neither, the place beside the executable, which a failure
// names; empty when the executable has no path of its own.
#include <filesystem>

namespace app {

std::filesystem::path ModulePath(const char* name);

}  // namespace app
