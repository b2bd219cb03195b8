#pragma once
// A laid-out line put in the order it is seen: the fonts' pieces of each run, with the Unicode
// bidirectional algorithm (fribidi) deciding which go right to left. Letters of Arabic and
// Hebrew read right to left and numbers within them left to right; a paragraph whose first
// strong letter is right-to-left sets its lines from the right.
#include <string_view>
#include <vector>

#include "engine/backends/sdl/SdlFonts.h"

namespace engine {

struct VisualPiece {
    SdlFonts::Piece piece;
    FontFace face = FontFace::Regular;
    int x = 0;  // from the line's left edge
    int width = 0;
};

// Whether a text's first strong letter is right-to-left.
bool IsRightToLeft(std::string_view text);

std::vector<VisualPiece> VisualLine(const TextLine& line, bool rightToLeft, int size, const SdlFonts& fonts,
                                    std::string_view language = {});

}  // namespace engine
