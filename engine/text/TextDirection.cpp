/*
 * Decodes UTF-8 one code point at a time and looks each up in a table of stretches until one has a
 * strong direction, which decides for the whole text.
 */
#include "engine/text/TextDirection.h"

#include <algorithm>
#include <iterator>

namespace engine {

namespace {
struct Stretch {
    char32_t first;
    Strong kind;
};
constexpr Stretch Stretches[] = {
#include "engine/text/DirectionTable.inc"
};

// The next code point of UTF-8 text; a byte that starts none counts as U+FFFD.
char32_t Next(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i++);
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence isn't consumed: it starts the next code point.
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (byte(i++) & 0x3F);
    }
    return c;
}
}  // namespace

Strong StrongOf(char32_t codePoint) {
    // A code point belongs to the last stretch that starts at or before it, so the table must be
    // sorted by `first`.
    const auto* after = std::upper_bound(std::begin(Stretches), std::end(Stretches), codePoint,
                                         [](char32_t c, const Stretch& s) { return c < s.first; });
    return after == std::begin(Stretches) ? Strong::Neutral : std::prev(after)->kind;
}

bool StartsRightToLeft(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const Strong kind = StrongOf(Next(text, i));
        if (kind != Strong::Neutral) return kind == Strong::RightToLeft;
    }
    // Empty or wholly neutral text counts as left-to-right.
    return false;
}

}  // namespace engine
