// The language-file reader on any bytes. Beyond not crashing: reading the same text again into
// the table it made must add nothing and report every entry line as repeated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/text/GameMultiLang.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    game::TranslationTable table;
    const auto repeated = game::ReadLanguageText(text, table);
    for (const auto& r : repeated)
        if (r.line < 1 || !table.contains(r.key)) std::abort();

    game::TranslationTable again = table;
    const auto second = game::ReadLanguageText(text, again);
    if (again != table || second.size() != table.size() + repeated.size()) std::abort();
    (void)game::IsPlainLanguageCode(text);
    return 0;
}
