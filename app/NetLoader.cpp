// Opens the network module when a score server is asked for (see NetModule.h). It stays loaded for
// the rest of the run: the transport's code lives in it.
#include <dlfcn.h>

#include "app/ModulePath.h"
#include "app/NetModule.h"

namespace app {

std::unique_ptr<platform::HttpTransport> CreateScoresTransport(const platform::ScoresUrl& url,
                                                               std::shared_ptr<platform::AnswerQueue> answers,
                                                               std::string& error) {
    const auto path = ModulePath(NetModuleName);
    if (path.empty()) {
        error = "the network module can't be found: the game's own executable has no path";
        return nullptr;
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = "the network module " + path.string() + " can't be loaded (" + (why ? why : "unknown reason") + ")";
        return nullptr;
    }
    auto create = reinterpret_cast<NetCreate>(::dlsym(module, NetCreateSymbol));
    if (!create) {
        error = "the network module " + path.string() + " has no " + NetCreateSymbol + ": it belongs to another build of the game";
        return nullptr;
    }
    return std::unique_ptr<platform::HttpTransport>(create(&url, &answers));
}

}  // namespace app
