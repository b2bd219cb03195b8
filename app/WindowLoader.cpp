// Opens the window module on the first window asked for (see WindowModule.h). It stays loaded for the rest of the run: the backend's code lives in it.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "app/Clipboard.h"
#include "app/ModulePath.h"
#include "app/WindowBackend.h"
#include "app/WindowModule.h"

namespace app {

std::unique_ptr<engine::Backend> CreateWindowBackend(bool mute, engine::Log& log, const std::filesystem::path& assets,
                                                     std::string& error) {
    const auto path = ModulePath(WindowModuleName);
    if (path.empty()) {
        error = "the window module can't be found: the game's own executable has no path. Run it with --drive for "
                "the headless game";
        return nullptr;
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = "the window module " + path.string() + " can't be loaded (" + (why ? why : "unknown reason") +
                "). Run it with --drive for the headless game";
        return nullptr;
    }
    auto create = reinterpret_cast<WindowCreate>(::dlsym(module, WindowCreateSymbol));
    if (!create) {
        error = "the window module " + path.string() + " has no " + WindowCreateSymbol +
                ": it belongs to another build of the game";
        return nullptr;
    }
    return std::unique_ptr<engine::Backend>(create(mute, &log, assets.c_str(), &error));
}

bool CopyToClipboard(const std::string& text) {
    const auto path = ModulePath(WindowModuleName);
    // Only a run with a window has the module, and a clipboard.
    void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!module) return false;
    auto copy = reinterpret_cast<WindowCopyToClipboard>(::dlsym(module, WindowClipboardSymbol));
    const bool copied = copy && copy(text.c_str());
    ::dlclose(module);  // the window's own hold on it remains
    return copied;
}

}  // namespace app
