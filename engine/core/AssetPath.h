#pragma once
// The names by which the game's data asks for a shipped file (a text, a template, a sound clip):
// checked before any becomes a path, so scene data can't reach outside the assets.
#include <string_view>

namespace engine {

// Names joined with '/': letters, digits, '_', '-', '.', no empty part, no "." or "..".
bool IsSafeAssetPath(std::string_view path);

}  // namespace engine
