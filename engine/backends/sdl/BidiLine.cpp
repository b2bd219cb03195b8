/*
 * Turns a line from reading order into pieces placed from left to right. VisualLine gathers the
 * code points of all runs into one array, so that the levels are worked out over the whole line
 * and not font by font. It then cuts the pieces where the level changes, reorders the parts and
 * adds up their widths. The base direction comes from the caller; IsRightToLeft can give it for a
 * text.
 */
#include "engine/backends/sdl/BidiLine.h"

#include <fribidi.h>

#include <algorithm>

namespace engine {

namespace {
std::vector<FriBidiChar> CodePoints(std::string_view text) {
    // UTF-8 never has more code points than bytes, so this is room enough; the extra one keeps the
    // buffer real for an empty text.
    std::vector<FriBidiChar> out(text.size() + 1);
    const FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, text.data(),
                                                         static_cast<FriBidiStrIndex>(text.size()), out.data());
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}
}  // namespace

bool IsRightToLeft(std::string_view text) {
    auto cps = CodePoints(text);
    if (cps.empty()) return false;
    std::vector<FriBidiCharType> types(cps.size());
    fribidi_get_bidi_types(cps.data(), static_cast<FriBidiStrIndex>(cps.size()), types.data());
    // Text with no strong letter, such as "2048", has a neutral direction and so gives false.
    return FRIBIDI_IS_RTL(fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size())));
}

std::vector<VisualPiece> VisualLine(const TextLine& line, bool rightToLeft, int size, const SdlFonts& fonts,
                                    std::string_view language) {
    // The logical line as pieces of one font each, with the code points they span.
    std::vector<VisualPiece> logical;
    std::vector<FriBidiChar> cps;
    std::vector<size_t> pieceStart;
    for (const TextRun& run : line.runs)
        for (auto& piece : fonts.Pieces(run.face, run.text, language)) {
            auto points = CodePoints(piece.text);
            // Skipped before either list grows, so pieceStart[p] stays the start of logical[p].
            if (points.empty()) continue;
            pieceStart.push_back(cps.size());
            cps.insert(cps.end(), points.begin(), points.end());
            logical.push_back({piece, run.face, 0, 0});
        }
    if (logical.empty()) return {};
    const auto n = static_cast<FriBidiStrIndex>(cps.size());
    std::vector<FriBidiCharType> types(cps.size());
    std::vector<FriBidiBracketType> brackets(cps.size());
    std::vector<FriBidiLevel> levels(cps.size());
    fribidi_get_bidi_types(cps.data(), n, types.data());
    fribidi_get_bracket_types(cps.data(), n, types.data(), brackets.data());
    FriBidiParType direction = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // Zero means failure: the whole line then takes the base level and is still laid out, in one
    // direction.
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()))
        std::fill(levels.begin(), levels.end(), rightToLeft ? 1 : 0);

    // A piece splits where the level changes; each part is shaped in its level's direction.
    struct Part {
        VisualPiece piece;
        FriBidiLevel level;
    };
    std::vector<Part> parts;
    for (size_t p = 0; p < logical.size(); ++p) {
        const size_t begin = pieceStart[p], end = p + 1 < logical.size() ? pieceStart[p + 1] : cps.size();
        for (size_t i = begin; i < end;) {
            size_t j = i;
            while (j < end && levels[j] == levels[i]) ++j;
            // At most four bytes a code point, and one for the zero fribidi puts at the end.
            std::string text(4 * (j - i) + 1, '\0');
            const FriBidiStrIndex bytes = fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, cps.data() + i,
                                                                     static_cast<FriBidiStrIndex>(j - i), text.data());
            text.resize(static_cast<size_t>(std::max(bytes, 0)));
            VisualPiece part = logical[p];
            part.piece.text = std::move(text);
            // Odd levels read right to left, even ones left to right.
            part.piece.rtl = (levels[i] & 1) != 0;
            parts.push_back({std::move(part), levels[i]});
            i = j;
        }
    }
    // Rule L2: from the highest level down to the lowest odd one, every stretch at that level or
    // above is reversed.
    int highest = 0, lowestOdd = 127;
    // With no odd level lowestOdd stays 127, above any level, and the loop below leaves the order
    // as it is.
    for (auto& part : parts) {
        highest = std::max<int>(highest, part.level);
        if (part.level & 1) lowestOdd = std::min<int>(lowestOdd, part.level);
    }
    // Parts A, x, y, B at levels 1, 2, 2, 1 become A, y, x, B at level 2, then B, x, y, A at level
    // 1: x and y are back in reading order. Only whole parts move; the letters inside are left to
    // the rtl flag.
    for (int level = highest; level >= lowestOdd && level > 0; --level)
        for (size_t i = 0; i < parts.size();) {
            if (parts[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < parts.size() && parts[j].level >= level) ++j;
            std::reverse(parts.begin() + static_cast<std::ptrdiff_t>(i), parts.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    std::vector<VisualPiece> visual;
    int x = 0;
    for (auto& part : parts) {
        part.piece.x = x;
        // Measured after the cut, as each part now has its own text.
        part.piece.width = fonts.PieceWidth(part.piece.face, part.piece.piece, size);
        x += part.piece.width;
        visual.push_back(std::move(part.piece));
    }
    return visual;
}

}  // namespace engine
