#pragma once
// Where lines may break, by the Unicode line-breaking rules as ICU implements them, with the
// words of a language kept whole where it has them: Japanese breaks between phrases, not between
// any two characters; Korean only between its space-separated words. One breaker per language is
// made on first use and kept. Not thread-safe: the render thread's, like the fonts.
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class LineBreaker {
public:
    LineBreaker();
    ~LineBreaker();
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    // Byte offsets at which a new line may begin in a paragraph (no '\n' in it), ascending, none
    // at 0. Without ICU's data for the language, the rules built into the layout.
    std::vector<size_t> Breaks(std::string_view paragraph, std::string_view language) const;

private:
    struct Iterators;  // ICU's, by language
    std::unique_ptr<Iterators> iterators;
};

}  // namespace engine
