#pragma once
// The translation table: key to text, read from the language file of the stored language
// ("Languages/" + code, code from "_language", "en" when none is stored). The table is class-wide
// and lives for the whole run; every GameMultiLang that is created reloads it, so each scene
// that holds one starts with the texts of the language chosen now. The first one created stays
// as Instance and lives on across scene loads; later ones destroy their own object, which is
// why a GameMultiLang sits on a root object of its own.
//
// Language file: UTF-8 text, lines end with LF or CR LF (a lone CR is part of its line). A line
// "KEY=text" adds KEY; the key ends at the first '=', nothing is trimmed, "\n" in a text is a
// line feed. Lines starting with '#' and lines without '=' are ignored. A key written twice
// keeps its first text.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace game {

using TranslationTable = std::map<std::string, std::string, std::less<>>;

struct RepeatedKey {
    int line;  // 1-based
    std::string key;
};

// Adds the entries of a language file's text to `table`; gives the lines whose key was already
// there (those lines are not used).
std::vector<RepeatedKey> ReadLanguageText(std::string_view text, TranslationTable& table);
// A language code becomes part of a resource path: letters, digits, '-' and '_' only.
bool IsPlainLanguageCode(std::string_view code);

class GameMultiLang : public engine::Component {
public:
    static inline GameMultiLang* Instance = nullptr;
    // Absent until the first load.
    static inline std::optional<TranslationTable> Fields;
    static inline std::string defaultLang = "en";
    // The code whose texts the table holds: the stored one, or the default when the stored one
    // can't be read; empty when no file could be.
    static inline std::string languageInUse;

    void Awake() override;
    void OnDestroy() override;

    // Rebuilds Fields from the stored language code, or from the default language's file when the
    // stored one is unsafe, missing or refused.
    static void LoadLanguage();
    // The option a chooser with these codes shows: the language in use, else the stored index.
    static int ShownLanguageIndex(const std::vector<std::string>& langs, int storedIndex);
    // The text of a key; a key the table lacks logs an error and gives the empty text.
    static std::string GetTraduction(std::string_view key);

    static void Describe(engine::TypeBuilder<GameMultiLang>&) {}

private:
    static bool LoadLanguageFile(const std::string& code);
};

}  // namespace game
