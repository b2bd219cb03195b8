/*
 * Serves laid-out text blocks from a two-generation cache: Get builds a byte key, looks in the
 * newer map, then the older, and runs ParseMarkup and FitText only when both miss. The reference
 * it returns is for immediate use, since a later Get or Clear may move or drop the block.
 */
#include "engine/backends/web/PageTextBlocks.h"

#include <cstring>
#include <utility>

namespace engine {

std::string PageTextBlocks::Key(const DrawText& t) {
    // The box's sizes as they are, bit for bit: a block laid out for another width may break or
    // shrink otherwise.
    const float sizes[] = {t.rect.width, t.rect.height, t.fontSize, t.minFontSize};
    const char flags = static_cast<char>((t.bold ? 1 : 0) | (t.italic ? 2 : 0) | (t.rich ? 4 : 0) | (t.bestFit ? 8 : 0) |
                                         (t.wrap ? 16 : 0));
    std::string key;
    key.reserve(sizeof sizes + 1 + t.language.size() + 1 + t.text.size());
    key.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
    key += flags;
    key += t.language;
    // Ends the language, so that its last letters and the text's first ones can't run together
    // into another pair's key.
    key += '\0';
    key += t.text;
    return key;
}

const TextBlock& PageTextBlocks::Get(const DrawText& t, const FontMetrics& metrics) {
    std::string key = Key(t);
    if (auto it = recent.find(key); it != recent.end()) return it->second;
    if (recent.size() >= perGeneration) {
        older = std::move(recent);
        // A moved-from map has no promised contents, so it is emptied explicitly.
        recent.clear();
    }
    if (auto it = older.find(key); it != older.end()) {
        TextBlock block = std::move(it->second);
        older.erase(it);
        return recent.emplace(std::move(key), std::move(block)).first->second;
    }
    const TextBox box{t.rect.width, t.rect.height, t.fontSize, t.minFontSize, t.bestFit, t.wrap, t.language};
    return recent.emplace(std::move(key), FitText(ParseMarkup(t.text, t.rich, t.bold, t.italic), box, metrics)).first->second;
}

void PageTextBlocks::Clear() {
    recent.clear();
    older.clear();
}

}  // namespace engine
