#pragma once
// The desktop's line breaks for the shipped texts, for the page, which has no ICU: a table written
// from the desktop's breaker (ICU: Japanese between phrases, Thai between words, Korean between its
// words) for every paragraph of every language whose breaks differ from the layout's built-in
// rules. A paragraph the table doesn't hold (a number, a folder's name) breaks by those rules.
//
// The file: one paragraph a line, `LANGUAGE<TAB>PARAGRAPH<TAB>OFFSETS`, the offsets in bytes from
// the paragraph's start, ascending, separated by spaces (none: no break at all); '#' starts a comment.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PageLineBreaks {
public:
    // Reads the file's text; each line that can't be used is skipped with a problem naming its
    // line number and why.
    static PageLineBreaks Parse(std::string_view text, std::vector<std::string>& problems);
    // One line of the file for a paragraph (no tab, no '\n' in it).
    static std::string Line(std::string_view language, std::string_view paragraph, const std::vector<size_t>& breaks);

    // Where the desktop breaks the paragraph, or nullptr when the table doesn't hold it.
    const std::vector<size_t>* Find(std::string_view language, std::string_view paragraph) const;
    size_t Size() const;

private:
    using Paragraphs = std::map<std::string, std::vector<size_t>, std::less<>>;
    std::map<std::string, Paragraphs, std::less<>> byLanguage;
};

}  // namespace engine
