#pragma once
// The window backend is a module of its own, loaded only by a run that opens a window: SDL and the
// seventy-odd libraries behind it (display servers, sound servers and decoders, font shaping)
// then cost a headless run nothing, where loading them took most of its start.
//
// The module is found next to the game's executable (a build folder) or in the private library
// folder of an installed game, relative to the executable, never through a search path. Its two
// entry points take the engine's own types: module and game are built together.
#include <string>

#include "engine/core/Backend.h"
#include "engine/core/Log.h"

namespace app {

inline constexpr const char* WindowModuleName = "karvo2048-window.so";
inline constexpr const char* WindowCreateSymbol = "karvo_window_create";
inline constexpr const char* WindowClipboardSymbol = "karvo_window_copy_to_clipboard";

// nullptr with the reason in `error` when no window can be opened.
using WindowCreate = engine::Backend* (*)(bool mute, engine::Log* log, const char* assetsDir, std::string* error);
// False when SDL's video (and so its clipboard) is not running.
using WindowCopyToClipboard = bool (*)(const char* text);

}  // namespace app
