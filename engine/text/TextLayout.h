#pragma once
// How a text box's text is set, apart from any font library: the markup's face changes, the line
// breaks, the size a best-fit caption shrinks to and what is cut when even the smallest size does
// not fit. FontMetrics supplies the measurements (SDL_ttf in the game, a fake in tests), so the
// rules are plain functions over it.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class FontFace { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };
constexpr int FontFaceCount = 4;
FontFace FaceOf(bool bold, bool italic);

struct TextSpan {
    std::string text;
    FontFace face = FontFace::Regular;
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// Splits a text into runs of one face, starting from the given one. With `rich`, <b> </b> <i> </i>
// (any letter case, nestable) switch bold and italic on and off; an unknown tag or a lone '<' is
// text, a closing tag with nothing open is dropped.
std::vector<TextSpan> ParseMarkup(std::string_view text, bool rich, bool bold, bool italic);

// Where a line may break in a paragraph (a text without '\n'): the byte offsets at which a new
// line may begin, ascending, none at 0. By the rules built in here: after a run of spaces, and
// between Chinese and Japanese characters except before closing punctuation and small kana.
std::vector<size_t> RuleLineBreaks(std::string_view paragraph);

class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // Advance width in pixels of a UTF-8 text on one line, written in `language` (a language
    // file's code, or empty): the language chooses between faces that shape a letter differently.
    virtual int Width(FontFace face, int size, std::string_view text, std::string_view language) const = 0;
    // Where lines of a paragraph in `language` may break (see RuleLineBreaks, the default).
    virtual std::vector<size_t> LineBreaks(std::string_view paragraph, std::string_view language) const {
        (void)language;
        return RuleLineBreaks(paragraph);
    }
    // Height of one line's glyphs (ascent plus descent), and the distance between baselines.
    virtual int Height(int size) const = 0;
    virtual int LineSkip(int size) const = 0;
};

struct TextRun {
    std::string text;
    FontFace face = FontFace::Regular;
    int x = 0;  // from the line's left edge
    int width = 0;
};

struct TextLine {
    std::vector<TextRun> runs;
    int width = 0;
};

struct TextBlock {
    std::vector<TextLine> lines;
    int size = 0;
    int width = 0;   // the widest line
    int height = 0;  // first line's glyph height plus a line skip per further line
    bool fits = true;  // false when the box was too small even at the smallest size: lines were cut
};

// Sets spans on lines at `size` pixels: a line breaks at '\n', and where the metrics' line breaks
// allow it when the next piece would pass `wrapWidth` (no wrapping when it is 0 or less). A word
// longer than a line stays whole. Spaces at a line's end take no room.
TextBlock LayOutText(const std::vector<TextSpan>& spans, int size, int wrapWidth, const FontMetrics& metrics,
                     std::string_view language = {});

struct TextBox {
    float width = 0, height = 0;
    float fontSize = 40;
    float minFontSize = 10;
    bool bestFit = false;
    bool wrap = false;
    std::string language;  // of the text: its faces and line breaks
};

// The size the text is drawn at: the font size if it fits the box or best fit is off; otherwise
// the largest whole size, down to the smallest allowed, at which it fits, or that smallest size.
int ChooseFontSize(const std::vector<TextSpan>& spans, const TextBox& box, const FontMetrics& metrics);

// The text as drawn in the box: at ChooseFontSize; when it still does not fit and wraps, a word
// wider than the box cut between its letters; failing that, lines below the box dropped and a
// line too wide cut with an ellipsis.
TextBlock FitText(const std::vector<TextSpan>& spans, const TextBox& box, const FontMetrics& metrics);

}  // namespace engine
