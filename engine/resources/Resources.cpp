/*
 * Finds texts, templates and sounds by name under the assets folder. A template is built by a
 * SceneBuilder on its first request, then served from the templates map, which owns it; texts are
 * read anew at each call. A refused path or damaged file is logged, a missing one is not.
 */
#include "engine/resources/Resources.h"

#include "engine/core/AssetPath.h"
#include "engine/core/Log.h"
#include "engine/core/SafeFile.h"
#include "engine/resources/SceneBuilder.h"

namespace engine {

Resources::Resources(std::filesystem::path dir, Log& l, const TypeRegistry& r)
    : assetsDir(std::move(dir)), log(l), registry(r) {}

Resources::~Resources() = default;

std::optional<std::string> Resources::LoadText(std::string_view path) {
    if (!IsSafeAssetPath(path)) {
        log.Info("resource path refused: '" + std::string(path) + "'");
        return std::nullopt;
    }
    const auto file = assetsDir / "Resources" / (std::string(path) + ".txt");
    // Far above any text the game ships (a few KiB); past it the file is not one of them.
    constexpr std::size_t MaxBytes = 4u << 20;
    std::string text;
    const ReadResult read = ReadRegularFile(file, MaxBytes, text);
    if (read.status == ReadStatus::Missing) return std::nullopt;
    if (!read.Ok()) {
        log.Error("Resources/" + std::string(path) + ".txt " + read.error);
        return std::nullopt;
    }
    return text;
}

GameObject* Resources::LoadTemplate(std::string_view path) {
    // Keys enter the map only after the path check below, so a hit needs no second check.
    if (auto it = templates.find(path); it != templates.end()) return it->second.get();
    if (!IsSafeAssetPath(path)) {
        log.Info("resource path refused: '" + std::string(path) + "'");
        return nullptr;
    }
    auto file = assetsDir / "Resources" / (std::string(path) + ".json");
    if (!std::filesystem::exists(file)) return nullptr;
    SceneBuilder builder(registry, file.string());
    std::vector<std::unique_ptr<GameObject>> roots;
    // BuildFile never fails without an error in the list, so an empty list here means the file
    // built but has no root or several. Nothing is stored on failure: the next call tries again.
    if (!builder.BuildFile(file, roots) || roots.size() != 1) {
        for (auto& e : builder.errors) log.Error(e.ToString());
        if (builder.errors.empty()) log.Error(file.string() + ": a template holds exactly one object");
        return nullptr;
    }
    // Nothing removes an entry, so the returned pointer holds as long as this Resources does.
    auto& slot = templates[std::string(path)];
    slot = std::move(roots.front());
    return slot.get();
}

std::filesystem::path Resources::SoundFile(std::string_view clip) const {
    // When a clip has both files, the .ogg wins.
    for (const char* ext : {".ogg", ".wav"}) {
        auto f = assetsDir / "sounds" / (std::string(clip) + ext);
        if (std::filesystem::exists(f)) return f;
    }
    return {};
}

}  // namespace engine
