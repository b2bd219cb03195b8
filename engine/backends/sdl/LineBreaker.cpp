#include "engine/backends/sdl/LineBreaker.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <map>
#include <string>

#include "engine/text/TextLayout.h"

namespace engine {

namespace {
bool IsHangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF);
}

// ICU's locale for a language file's code: "zh-Hans" is "zh_Hans". Japanese asks for its phrase
// breaks, so "新しい|ゲーム" never splits inside a word.
std::string LocaleOf(std::string_view language) {
    std::string id(language);
    for (char& c : id)
        if (c == '-') c = '_';
    if (language == "ja" || language.starts_with("ja-")) id += "@lw=phrase";
    return id;
}
}  // namespace

struct LineBreaker::Iterators {
    std::map<std::string, std::unique_ptr<icu::BreakIterator>, std::less<>> byLanguage;

    // nullptr when ICU has no breaker to give (its data missing).
    icu::BreakIterator* For(std::string_view language) {
        if (auto it = byLanguage.find(language); it != byLanguage.end()) return it->second.get();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createLineInstance(icu::Locale(LocaleOf(language).c_str()), status));
        if (U_FAILURE(status)) made.reset();
        return byLanguage.emplace(std::string(language), std::move(made)).first->second.get();
    }
};

LineBreaker::LineBreaker() : iterators(std::make_unique<Iterators>()) {}
LineBreaker::~LineBreaker() = default;

std::vector<size_t> LineBreaker::Breaks(std::string_view text, std::string_view language) const {
    icu::BreakIterator* iterator = iterators->For(language);
    if (!iterator) return RuleLineBreaks(text);
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return RuleLineBreaks(text);
    iterator->setText(utext, status);
    std::vector<size_t> breaks;
    if (U_SUCCESS(status)) {
        const bool korean = language == "ko" || language.starts_with("ko-");
        // UTF-8 text: ICU's positions are byte offsets.
        for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
            const auto i = static_cast<size_t>(at);
            if (i == 0 || i >= text.size()) continue;
            // Korean keeps its words whole: no break between two syllables of one word.
            if (korean) {
                UChar32 before = 0, after = 0;
                int32_t back = at, forward = at;
                U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, back, before);
                U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), forward, static_cast<int32_t>(text.size()), after);
                if (IsHangul(static_cast<char32_t>(before)) && IsHangul(static_cast<char32_t>(after))) continue;
            }
            breaks.push_back(i);
        }
    }
    // The iterator keeps no reference to text it no longer walks.
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
    return U_SUCCESS(status) ? breaks : RuleLineBreaks(text);
}

}  // namespace engine
