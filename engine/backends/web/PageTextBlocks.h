#pragma once
// The page lays every text of a frame out again when it paints it; most are the same as the last
// frame's (the tiles' numbers, the captions), and laying one out measures it through the page,
// several times over for a caption that shrinks to fit. The blocks already laid out are kept by
// what shapes them (the text, its faces, box size, font sizes, wrapping, language), not by where
// or in which colour they are drawn.
//
// Two generations: a block used since the older one was dropped stays; a box that changes size
// every frame (a tile popping) fills the newer one, and once that is full the older is dropped.
// The metrics' measurements change when a face loads: the owner clears the blocks then.
#include <cstddef>
#include <string>
#include <unordered_map>

#include "engine/core/DrawList.h"
#include "engine/text/TextLayout.h"

namespace engine {

class PageTextBlocks {
public:
    explicit PageTextBlocks(size_t perGeneration = 256) : perGeneration(perGeneration) {}

    // The text's block as FitText sets it in its box with these metrics.
    const TextBlock& Get(const DrawText& text, const FontMetrics& metrics);
    void Clear();
    size_t Size() const { return recent.size() + older.size(); }

private:
    static std::string Key(const DrawText& text);

    size_t perGeneration;
    std::unordered_map<std::string, TextBlock> recent, older;
};

}  // namespace engine
