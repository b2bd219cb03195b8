// Scene and template data on the real game's type registry: any bytes are read as the engine reads
// a scene file, any JSON is built and checked by the game's scene rules; whatever is accepted is
// then loaded as a scene and run for two frames, as the game would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/resources/SceneBuilder.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"

namespace {

struct World : game::GameHost {
    World() {
        log.echoToStderr = false;
        Start(backend, prefs, log, game::GameConfig(KARVO_ASSETS_DIR));
        file = std::filesystem::temp_directory_path() / ("karvo-fuzz-scene-" + std::to_string(::getpid()) + ".json");
    }
    ~World() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }

    engine::MemoryPreferenceStore prefs;
    engine::Log log;
    engine::HeadlessBackend backend;
    std::filesystem::path file;
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = TheWorld();
    // The game's own reader: every refusal, a number out of range or a depth past the limit
    // included, is a message and never an exception.
    nlohmann::json document;
    std::string error;
    if (!engine::ParseJsonText(std::string(reinterpret_cast<const char*>(data), size), document, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    engine::SceneBuilder builder(world.registry, "fuzz.json");
    std::vector<std::unique_ptr<engine::GameObject>> roots;
    const bool built = builder.Build(document, roots);
    if (built != builder.errors.empty()) std::abort();
    for (const auto& e : builder.errors)
        if (e.message.empty()) std::abort();
    if (!built) return 0;
    for (const auto& check : game::GameSceneChecks()) check(roots, builder.errors);
    if (!builder.errors.empty()) return 0;

    {
        std::ofstream out(world.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (world.engine->LoadSceneNow(world.file.string())) {
        world.engine->RunFrame();
        world.engine->RunFrame();
    }
    world.log.TakeLines();
    world.engine->TakeSoundEvents();
    return 0;
}
