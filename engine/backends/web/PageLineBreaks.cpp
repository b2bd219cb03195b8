/*
 * Reads the table of line breaks from text, writes single lines of it and looks paragraphs up by
 * language. Parse checks each line completely before storing it, so a stored list is strictly
 * ascending and falls between whole UTF-8 characters inside its paragraph. A line that fails adds
 * a problem and the reading goes on with the next.
 */
#include "engine/backends/web/PageLineBreaks.h"

#include <algorithm>
#include <charconv>

namespace engine {

namespace {
// UTF-8 bytes after a character's first have the form 10xxxxxx.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

PageLineBreaks PageLineBreaks::Parse(std::string_view text, std::vector<std::string>& problems) {
    PageLineBreaks table;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        auto problem = [&](const std::string& why) { problems.push_back("line " + std::to_string(number) + ": " + why); };
        const size_t tab1 = line.find('\t'), tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // Exactly two tabs are accepted; a third would make it unclear where the paragraph ends.
        if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
            problem("not LANGUAGE<TAB>PARAGRAPH<TAB>OFFSETS");
            continue;
        }
        const std::string_view language = line.substr(0, tab1), paragraph = line.substr(tab1 + 1, tab2 - tab1 - 1);
        std::string_view offsets = line.substr(tab2 + 1);
        std::vector<size_t> at;
        bool good = true;
        // An empty offsets field skips the loop and stores an empty list, which Find returns as a
        // valid pointer: "no breaks" differs from "not in the table".
        while (good && !offsets.empty()) {
            size_t value = 0;
            const auto [next, error] = std::from_chars(offsets.data(), offsets.data() + offsets.size(), value);
            const size_t used = static_cast<size_t>(next - offsets.data());
            // A number must end at a space or the line's end. Two spaces in a row fail too, as the
            // second is left at the front of the next number.
            if (error != std::errc() || (used < offsets.size() && offsets[used] != ' ')) {
                problem("an offset that is not a number: \"" + std::string(offsets) + "\"");
                good = false;
            } else if (value == 0 || value >= paragraph.size() || (!at.empty() && value <= at.back()) ||
                       IsContinuation(paragraph[value])) {
                problem("offset " + std::to_string(value) +
                        " is not a place inside the paragraph after the one before, between two characters");
                good = false;
            } else {
                at.push_back(value);
                // The last number has no space after it, so the cut is limited to what is left.
                offsets.remove_prefix(std::min(used + 1, offsets.size()));
            }
        }
        if (!good) continue;
        // The first line for a paragraph wins, since emplace doesn't replace an existing one.
        if (!table.byLanguage[std::string(language)].emplace(std::string(paragraph), std::move(at)).second)
            problem("the paragraph is in the table already");
    }
    return table;
}

// Writes the form Parse reads: offsets 3 and 7 become "3 7". Nothing is checked here, so the
// caller must pass offsets that Parse would accept.
std::string PageLineBreaks::Line(std::string_view language, std::string_view paragraph, const std::vector<size_t>& at) {
    std::string line = std::string(language) + '\t' + std::string(paragraph) + '\t';
    for (size_t i = 0; i < at.size(); ++i) line += (i ? " " : "") + std::to_string(at[i]);
    return line;
}

// The pointer leads into the table and is good only as long as the table lives.
const std::vector<size_t>* PageLineBreaks::Find(std::string_view language, std::string_view paragraph) const {
    const auto in = byLanguage.find(language);
    if (in == byLanguage.end()) return nullptr;
    const auto it = in->second.find(paragraph);
    return it == in->second.end() ? nullptr : &it->second;
}

size_t PageLineBreaks::Size() const {
    size_t n = 0;
    for (auto& [language, paragraphs] : byLanguage) n += paragraphs.size();
    return n;
}

}  // namespace engine
