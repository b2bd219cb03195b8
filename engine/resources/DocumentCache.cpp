#include "engine/resources/DocumentCache.h"

#include <algorithm>

#include "engine/resources/SceneBuilder.h"

namespace engine {

const nlohmann::json* DocumentCache::Get(const std::filesystem::path& file, std::string& error) {
    std::error_code sizeError, timeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    const auto time = std::filesystem::last_write_time(file, timeError);
    const bool known = !sizeError && !timeError;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.file == file; });
    if (it != entries.end() && known && it->size == size && it->time == time) {
        it->lastUse = ++uses;
        return &it->document;
    }
    if (it != entries.end()) entries.erase(it);
    nlohmann::json document;
    if (!ReadJsonFile(file, document, error)) return nullptr;
    if (!known || capacity == 0) {
        // Nothing to tell a later change by: parsed for this once.
        uncached = std::move(document);
        return &uncached;
    }
    if (entries.size() >= capacity) {
        auto oldest = std::min_element(entries.begin(), entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        entries.erase(oldest);
    }
    entries.push_back({file, size, time, std::move(document), ++uses});
    return &entries.back().document;
}

}  // namespace engine
