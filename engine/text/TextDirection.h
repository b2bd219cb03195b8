#pragma once
// A text's direction by its first strong letter, as the desktop's fribidi finds it (its
// fribidi_get_par_direction), from a table read out of fribidi. The desktop asks fribidi itself;
// the page, which has no fribidi, asks this, and both agree.
#include <string_view>

namespace engine {

enum class Strong : unsigned char { Neutral, LeftToRight, RightToLeft };

// What a code point counts as when a paragraph's direction is sought.
Strong StrongOf(char32_t codePoint);

// Whether the first strong letter of a UTF-8 text is right-to-left (Arabic, Hebrew, ...).
bool StartsRightToLeft(std::string_view text);

}  // namespace engine
