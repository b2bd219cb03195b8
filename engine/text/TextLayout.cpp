/*
 * Turns text with bold and italic tags into measured lines that fit a box. The text is first split
 * into spans of one face; a font size is then chosen by laying the spans out at several sizes, and
 * the result is laid out once more at that size. If it still doesn't fit, words are cut between
 * letters, and failing that, lines are dropped or shortened with an ellipsis. Each layout starts
 * again from the spans and keeps nothing between calls, and all widths and heights come from the
 * FontMetrics passed in.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

namespace {

constexpr int MaxFontSize = 1000;
constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

struct Fragment {
    FontFace face;
    std::string text;
};

// A word has several fragments when the face changes inside it, a space has exactly one, and a
// newline has none. LayOut relies on this when it takes a space's first fragment.
struct Token {
    enum Kind { Word, Space, Newline } kind;
    std::vector<Fragment> fragments;
};

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Chinese and Japanese put no spaces between words: a line may break before any ideograph or
// kana, except before closing punctuation and the long-vowel mark, and not after an opening bracket.
char32_t CodePointAt(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // ASCII, a stray continuation byte and a sequence cut off by the end of the text all give 0;
    // callers handle ASCII before they come here.
    if (c < 0xC0 || i + n > text.size()) return 0;
    // The mask leaves the lead byte's payload: the bytes E3 81 82 give 3, then 0xC1, then 0x3042.
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return cp;
}

bool IsIdeographic(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool NoBreakBefore(char32_t c) {
    // Among ASCII characters only a letter or digit may start a line next to an ideograph.
    if (c < 0x80) return !std::isalnum(static_cast<int>(c));
    switch (c) {
    // Besides punctuation the list holds small kana, which belong to the sound before them.
    case 0x3001: case 0x3002: case 0x300D: case 0x300F: case 0x30FC: case 0xFF01: case 0xFF09: case 0xFF0C:
    case 0xFF1A: case 0xFF1F: case 0x201D: case 0x3063: case 0x30C3: case 0x3083: case 0x30E3: case 0x3087: case 0x30E7:
        return true;
    default: return false;
    }
}

bool IsOpening(char32_t c) {
    return c == 0x300C || c == 0x300E || c == 0xFF08 || c == 0x201C;
}

std::vector<Token> Tokenize(const std::vector<TextSpan>& spans, const FontMetrics& metrics, std::string_view language) {
    // The spans are joined before breaks are sought, so a word that changes face in the middle
    // stays one token. `faces` runs parallel to `text`, byte for byte, and lets `add` split the
    // token into fragments again.
    std::string text;
    std::vector<FontFace> faces;  // of each byte
    for (const auto& span : spans) {
        text += span.text;
        faces.insert(faces.end(), span.text.size(), span.face);
    }
    std::vector<Token> tokens;
    auto add = [&](Token::Kind kind, size_t from, size_t to) {
        Token token{kind, {}};
        for (size_t i = from; i < to; ++i) {
            if (token.fragments.empty() || token.fragments.back().face != faces[i]) token.fragments.push_back({faces[i], {}});
            token.fragments.back().text += text[i];
        }
        tokens.push_back(std::move(token));
    };
    // A piece between two break opportunities is a word with the spaces after it; spaces can only
    // lead the paragraph's first piece.
    auto addPiece = [&](size_t from, size_t to) {
        // Each space becomes a token of its own, so LayOut can hold spaces back or drop them one
        // by one.
        size_t core = from;
        while (core < to && text[core] == ' ') add(Token::Space, core, core + 1), ++core;
        size_t end = to;
        while (end > core && text[end - 1] == ' ') --end;
        if (end > core) add(Token::Word, core, end);
        for (size_t i = end; i < to; ++i) add(Token::Space, i, i + 1);
    };
    // The bound is inclusive so that text ending in a newline gets one more, empty, paragraph.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t from = start;
        if (end > start)
            for (size_t at : metrics.LineBreaks(std::string_view(text).substr(start, end - start), language)) {
                // Offsets count from the start of the paragraph. Those at its edges, or not past
                // the last piece, are skipped, so pieces are never empty and never overlap.
                if (at == 0 || start + at <= from || start + at >= end) continue;
                addPiece(from, start + at);
                from = start + at;
            }
        addPiece(from, end);
        if (end == text.size()) break;
        tokens.push_back({Token::Newline, {}});
        start = end + 1;
    }
    return tokens;
}

int FragmentsWidth(const std::vector<Fragment>& fragments, int size, const FontMetrics& metrics, std::string_view language) {
    int width = 0;
    for (const auto& f : fragments) width += metrics.Width(f.face, size, f.text, language);
    return width;
}

// Runs are measured whole, so kerning inside a run counts as the font applies it.
TextLine BuildLine(const std::vector<Fragment>& fragments, int size, const FontMetrics& metrics, std::string_view language) {
    TextLine line;
    for (const auto& f : fragments) {
        if (f.text.empty()) continue;
        // Neighbouring fragments of one face join into one run, so a line put together letter by
        // letter measures the same as one made of whole words.
        if (line.runs.empty() || line.runs.back().face != f.face) line.runs.push_back({{}, f.face, 0, 0});
        line.runs.back().text += f.text;
    }
    for (auto& run : line.runs) {
        run.x = line.width;
        run.width = metrics.Width(run.face, size, run.text, language);
        line.width += run.width;
    }
    return line;
}

void Measure(TextBlock& block, const FontMetrics& metrics) {
    block.width = 0;
    for (const auto& line : block.lines) block.width = std::max(block.width, line.width);
    const int n = static_cast<int>(block.lines.size());
    // The first line takes the font's height and each further one a line skip: 3 lines with height
    // 20 and skip 24 make 68.
    block.height = n == 0 ? 0 : metrics.Height(block.size) + (n - 1) * metrics.LineSkip(block.size);
}

int MaxSize(const TextBox& box) {
    return std::clamp(static_cast<int>(std::lround(box.fontSize)), 1, MaxFontSize);
}

int MinSize(const TextBox& box) {
    // Rounded up so the size never falls below the minimum, with a small margin for float noise:
    // 12.3 gives 13, but 12.0005 gives 12. The upper bound keeps the minimum from passing the
    // maximum.
    return std::clamp(static_cast<int>(std::ceil(box.minFontSize - 1e-3f)), 1, MaxSize(box));
}

int WrapWidth(const TextBox& box) {
    // Zero means no wrapping, so a wrapping box narrower than a pixel gets 1 instead.
    return box.wrap ? std::max(1, static_cast<int>(std::floor(box.width))) : 0;
}

bool Fits(const TextBlock& block, const TextBox& box) {
    return static_cast<float>(block.width) <= box.width && static_cast<float>(block.height) <= box.height;
}

// The longest start of the line that fits `maxWidth` with an ellipsis after it. `always` puts the
// ellipsis even when the whole line fits (text below it was dropped).
TextLine Ellipsize(const TextLine& line, float maxWidth, bool always, int size, const FontMetrics& metrics,
                   std::string_view language) {
    if (!always && static_cast<float>(line.width) <= maxWidth) return line;
    struct Glyph {
        FontFace face;
        std::string bytes;
    };
    std::vector<Glyph> glyphs;
    for (const auto& run : line.runs)
        for (size_t i = 0; i < run.text.size();) {
            // Whole code points are collected, so a cut never lands inside a UTF-8 sequence.
            size_t j = i + 1;
            while (j < run.text.size() && IsContinuationByte(run.text[j])) ++j;
            glyphs.push_back({run.face, run.text.substr(i, j - i)});
            i = j;
        }
    // Spaces just before the cut are dropped: "ab cd" with 3 kept becomes "ab" and the ellipsis.
    // The ellipsis takes the face of the last glyph kept, or of the line's first glyph when none
    // is.
    auto build = [&](size_t keep) {
        while (keep > 0 && glyphs[keep - 1].bytes == " ") --keep;
        std::vector<Fragment> fragments;
        for (size_t i = 0; i < keep; ++i) fragments.push_back({glyphs[i].face, glyphs[i].bytes});
        FontFace face = keep > 0 ? glyphs[keep - 1].face : (glyphs.empty() ? FontFace::Regular : glyphs[0].face);
        fragments.push_back({face, std::string(Ellipsis)});
        return BuildLine(fragments, size, metrics, language);
    };
    // Searches for the largest number of glyphs that fits. Zero is never tested: if the ellipsis
    // alone is too wide, it is returned all the same.
    size_t lo = 0, hi = glyphs.size();
    if (!always && hi > 0) --hi;  // the whole line did not fit
    while (lo < hi) {
        // Rounded up so the range always shrinks: with lo 4 and hi 5, rounding down would give 4
        // again and never end.
        size_t mid = (lo + hi + 1) / 2;
        if (static_cast<float>(build(mid).width) <= maxWidth) lo = mid;
        else hi = mid - 1;
    }
    return build(lo);
}

}  // namespace

// Returns the byte offsets where a new line may begin. "ab cd" gives 3; two ideographs and an
// ideographic full stop give 3 as well, for the second ideograph, but not 6, since the stop may
// not start a line.
std::vector<size_t> RuleLineBreaks(std::string_view text) {
    std::vector<size_t> breaks;
    char32_t last = 0;
    bool afterSpace = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsContinuationByte(c)) continue;
        if (c == ' ') {
            afterSpace = true;
            // After a space the break is allowed whatever comes next, so the character before it
            // no longer matters.
            last = 0;
            continue;
        }
        const char32_t cp = static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c) : CodePointAt(text, i);
        // An ideograph on either side is enough, so a Latin word can part from an ideograph beside
        // it, while its own letters stay together.
        const bool cjk = (IsIdeographic(cp) || IsOpening(cp) || IsIdeographic(last)) && !NoBreakBefore(cp) && !IsOpening(last);
        if (i > 0 && (afterSpace || (last && cjk))) breaks.push_back(i);
        afterSpace = false;
        last = cp;
    }
    return breaks;
}

FontFace FaceOf(bool bold, bool italic) {
    // The cast relies on FontFace numbering its faces as bits: 1 for bold, 2 for italic, 3 for
    // both.
    return static_cast<FontFace>((bold ? 1 : 0) | (italic ? 2 : 0));
}

std::vector<TextSpan> ParseMarkup(std::string_view text, bool rich, bool bold, bool italic) {
    std::vector<TextSpan> spans;
    // Depths rather than flags, so nested tags need as many closings. The `bold` and `italic`
    // arguments are kept apart from them, and no closing tag can turn those off.
    int boldDepth = 0, italicDepth = 0;
    auto add = [&](std::string_view piece) {
        if (piece.empty()) return;
        FontFace face = FaceOf(bold || boldDepth > 0, italic || italicDepth > 0);
        if (spans.empty() || spans.back().face != face) spans.push_back({{}, face});
        spans.back().text += piece;
    };
    if (!rich) {
        add(text);
        return spans;
    }
    size_t start = 0, i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        bool closing = i + 1 < text.size() && text[i + 1] == '/';
        size_t letterAt = i + (closing ? 2 : 1);
        // Only a one-letter tag closed right after its letter is looked at; other angle brackets
        // stay in the text as they are.
        if (letterAt + 1 < text.size() && text[letterAt + 1] == '>') {
            char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[letterAt])));
            if (letter == 'b' || letter == 'i') {
                // The text before the tag is added first, while the depths still describe its
                // face.
                add(text.substr(start, i - start));
                int& depth = letter == 'b' ? boldDepth : italicDepth;
                // A closing tag without an opening one leaves the depth at 0 but is still taken
                // out of the text.
                depth = closing ? std::max(0, depth - 1) : depth + 1;
                i = letterAt + 2;
                start = i;
                continue;
            }
        }
        ++i;
    }
    add(text.substr(start));
    return spans;
}

namespace {

// Marks drawn on the letter before them: a word cut between letters never parts them.
bool JoinsPrevious(char32_t c) {
    // Combining marks of Latin, Cyrillic, Hebrew, Arabic, Devanagari and Thai text, then the
    // zero-width joiners and the variation selectors.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05C7) ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED) ||
           (c >= 0x0900 && c <= 0x0903) || (c >= 0x093A && c <= 0x094F) || (c >= 0x0951 && c <= 0x0957) ||
           (c >= 0x0962 && c <= 0x0963) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) ||
           c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

// A word as its letters, each with the marks on it.
std::vector<Fragment> Letters(const std::vector<Fragment>& fragments) {
    std::vector<Fragment> letters;
    for (const auto& f : fragments)
        for (size_t i = 0; i < f.text.size();) {
            size_t j = i + 1;
            while (j < f.text.size() && IsContinuationByte(f.text[j])) ++j;
            const char32_t cp = static_cast<unsigned char>(f.text[i]) < 0x80 ? static_cast<unsigned char>(f.text[i]) : CodePointAt(f.text, i);
            // A mark in another face than its letter stands alone, since a fragment has a single
            // face.
            if (!letters.empty() && letters.back().face == f.face && JoinsPrevious(cp)) letters.back().text += f.text.substr(i, j - i);
            else letters.push_back({f.face, f.text.substr(i, j - i)});
            i = j;
        }
    return letters;
}

// Fills each line with as many words as fit before starting the next. A `wrapWidth` of 0 breaks at
// newlines only. At 10 pixels a character and a width of 70, "aaa bbb ccc" gives "aaa bbb", which
// fits exactly, and then "ccc".
TextBlock LayOut(const std::vector<TextSpan>& spans, int size, int wrapWidth, const FontMetrics& metrics,
                 std::string_view language, bool cutLongWords) {
    TextBlock block;
    block.size = size;
    // Spaces wait here until a word follows them on the same line. `finish` clears them, so spaces
    // at the end of a line are neither drawn nor measured.
    std::vector<Fragment> line, pendingSpaces;
    bool wrapped = false;  // the line began at a wrap: its leading spaces go
    // Text without tokens gives a block with no lines, whereas a lone newline gives two empty
    // ones.
    bool hasLine = false;
    auto finish = [&] {
        block.lines.push_back(BuildLine(line, size, metrics, language));
        line.clear();
        pendingSpaces.clear();
    };
    for (const auto& token : Tokenize(spans, metrics, language)) {
        hasLine = true;
        switch (token.kind) {
        case Token::Newline:
            finish();
            wrapped = false;
            break;
        case Token::Space:
            // Only spaces after a wrap are dropped; those that open a paragraph stay as its
            // indent.
            if (wrapped && line.empty()) break;
            pendingSpaces.push_back(token.fragments[0]);
            break;
        case Token::Word: {
            // Lines are measured whole, as they are drawn: the sum of their pieces' widths can
            // be a few pixels off the shaped line.
            auto widthWith = [&](const std::vector<Fragment>& more) {
                std::vector<Fragment> all = line;
                all.insert(all.end(), pendingSpaces.begin(), pendingSpaces.end());
                all.insert(all.end(), more.begin(), more.end());
                return BuildLine(all, size, metrics, language).width;
            };
            // A word on an empty line is placed even when it is too wide, since wrapping would
            // only leave an empty line above it.
            const bool breakable = wrapWidth > 0 && !line.empty();
            if (cutLongWords && wrapWidth > 0 && FragmentsWidth(token.fragments, size, metrics, language) > wrapWidth) {
                // Wider than a line: its letters fill the lines, the word's start on this one.
                for (auto& letter : Letters(token.fragments)) {
                    // The check needs something on the line, so each line takes at least one
                    // letter however narrow the box is.
                    if (!line.empty() && widthWith({letter}) > wrapWidth) {
                        finish();
                        wrapped = true;
                    }
                    line.insert(line.end(), pendingSpaces.begin(), pendingSpaces.end());
                    pendingSpaces.clear();
                    line.push_back(letter);
                }
                break;
            }
            if (breakable && widthWith(token.fragments) > wrapWidth) {
                finish();
                wrapped = true;
            }
            line.insert(line.end(), pendingSpaces.begin(), pendingSpaces.end());
            pendingSpaces.clear();
            line.insert(line.end(), token.fragments.begin(), token.fragments.end());
            break;
        }
        }
    }
    if (hasLine) finish();
    Measure(block, metrics);
    return block;
}

}  // namespace

TextBlock LayOutText(const std::vector<TextSpan>& spans, int size, int wrapWidth, const FontMetrics& metrics,
                     std::string_view language) {
    // Words wider than the line are left sticking out, so ChooseFontSize sees that they don't fit
    // and tries a smaller size before anything is cut.
    return LayOut(spans, size, wrapWidth, metrics, language, false);
}

int ChooseFontSize(const std::vector<TextSpan>& spans, const TextBox& box, const FontMetrics& metrics) {
    const int maxSize = MaxSize(box);
    if (!box.bestFit) return maxSize;
    auto fitsAt = [&](int size) { return Fits(LayOutText(spans, size, WrapWidth(box), metrics, box.language), box); };
    if (fitsAt(maxSize)) return maxSize;
    // The maximum has just failed, so the search starts one below it.
    int lo = MinSize(box), hi = maxSize - 1;
    // The minimum is returned even when the text doesn't fit at it; FitText deals with what is
    // left over.
    if (lo > hi || !fitsAt(lo)) return lo;
    while (lo < hi) {
        // Finds the largest size that fits, taking it that smaller ones fit too. With sizes 10 to
        // 19 left and 14 the largest that fits, it tries 15, 12, 13 and 14.
        int mid = (lo + hi + 1) / 2;
        if (fitsAt(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

TextBlock FitText(const std::vector<TextSpan>& spans, const TextBox& box, const FontMetrics& metrics) {
    const int size = std::min(ChooseFontSize(spans, box, metrics), MaxSize(box));
    TextBlock block = LayOutText(spans, size, WrapWidth(box), metrics, box.language);
    if (Fits(block, box)) return block;
    // Even the smallest size leaves a word wider than the box: cut between its letters rather
    // than lose the end of the text.
    if (box.wrap) {
        // The cut layout is used only if its height fits as well; otherwise the uncut lines are
        // shortened below.
        TextBlock cut = LayOut(spans, size, WrapWidth(box), metrics, box.language, true);
        if (Fits(cut, box)) return cut;
    }
    block.fits = false;
    // A skip of at least 1 keeps the division below from dividing by zero.
    const int height = metrics.Height(size), skip = std::max(1, metrics.LineSkip(size));
    // One line is kept even in a box lower than a line. With a box height of 100, a font height of
    // 20 and a skip of 24, 80 / 24 adds 3 more, and the 4 lines take 92.
    size_t maxLines = 1;
    if (box.height > static_cast<float>(height))
        maxLines += static_cast<size_t>(std::floor((box.height - static_cast<float>(height)) / static_cast<float>(skip)));
    bool dropped = block.lines.size() > maxLines;
    if (dropped) block.lines.resize(maxLines);
    for (size_t i = 0; i < block.lines.size(); ++i) {
        // The last line kept gets an ellipsis whenever lines below it were dropped; the others get
        // one only when they are too wide.
        bool last = i + 1 == block.lines.size();
        block.lines[i] = Ellipsize(block.lines[i], box.width, dropped && last, size, metrics, box.language);
    }
    // Lines were dropped or shortened, so the block's size is taken again.
    Measure(block, metrics);
    return block;
}

}  // namespace engine
