#include "engine/resources/DocumentCache.h"

#include <algorithm>

#include "engine/resources/SceneBuilder.h"

namespace engine {

const nlohmann::json* DocumentCache::Get(const std::filesystem::path& file, std::string& error, std::uint64_t* version) {
    if (version) *version = 0;
    std::string text;
    if (!ReadSceneText(file, text, error)) return nullptr;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.file == file; });
    if (it != entries.end() && it->text == text) {
        it->lastUse = ++uses;
        if (version) *version = it->version;
        return &it->document;
    }
    if (it != entries.end()) entries.erase(it);
    nlohmann::json document;
    if (!ParseJsonText(text, document, error)) return nullptr;
    if (capacity == 0) {
        uncached = std::move(document);
        return &uncached;
    }
    if (entries.size() >= capacity) {
        auto oldest = std::min_element(entries.begin(), entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        entries.erase(oldest);
    }
    entries.push_back({file, std::move(text), std::move(document), ++uses, ++parses});
    if (version) *version = entries.back().version;
    return &entries.back().document;
}

}  // namespace engine
