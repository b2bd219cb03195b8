/*
 * Reads language files of key=value lines into one shared table and answers text lookups from it.
 * The first component to wake becomes the shared instance and outlives its scene; loading takes
 * the stored language code and falls back to the default language when that file can't be read. A
 * lookup made before a load finds nothing: it logs an error and returns an empty text.
 */
#include "game/text/GameMultiLang.h"

#include <cstdio>

#include "engine/runtime/Engine.h"

namespace game {

// Adds to the table without emptying it, so a key already there counts as repeated. The first '='
// splits a line: "a=b=c" gives key "a" and text "b=c", and spaces on either side of it are kept.
std::vector<RepeatedKey> ReadLanguageText(std::string_view text, TranslationTable& table) {
    std::vector<RepeatedKey> repeated;
    // Editors on some systems put a byte-order mark in front of UTF-8; it belongs to no key.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Only a CR right before the LF is part of the line end.
        if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        start = next;
        // Blank and comment lines count too, so a reported number matches the line in the file.
        ++lineNumber;

        const size_t eq = line.find('=');
        // An '=' was found by the time front() is called, so the line can't be empty there.
        if (eq == std::string_view::npos || line.front() == '#') continue;
        std::string key(line.substr(0, eq));
        std::string value;
        const std::string_view raw = line.substr(eq + 1);
        value.reserve(raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            // Only a backslash followed by 'n' becomes a line break; any other backslash, one at
            // the very end included, stays as written.
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
                value += '\n';
                ++i;
            } else {
                value += raw[i];
            }
        }
        // The key is copied into the table, so it is still whole when a refused insert moves it
        // into the report.
        if (!table.emplace(key, std::move(value)).second) repeated.push_back({lineNumber, std::move(key)});
    }
    return repeated;
}

namespace {
// The 1-based line of the first byte that is not part of well-formed UTF-8, 0 when there is none.
int FirstBrokenUtf8Line(std::string_view text) {
    int line = 1;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') ++line;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length: 0xE2 starts three bytes. 0 marks a byte that can't start
        // a character, such as a stray continuation byte or 0xC0, which could only begin an
        // overlong form.
        const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // The length is checked first, because byte() reads ahead without a bounds check.
        if (length == 0 || i + length > text.size()) return line;
        auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
        for (size_t k = 1; k < length; ++k)
            if ((byte(k) & 0xC0) != 0x80) return line;
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if ((c == 0xE0 && byte(1) < 0xA0) || (c == 0xED && byte(1) > 0x9F) || (c == 0xF0 && byte(1) < 0x90) ||
            (c == 0xF4 && byte(1) > 0x8F))
            return line;
        i += length;
    }
    return 0;
}
}  // namespace

// The code becomes part of a resource path, so dots and slashes must not pass: "pt-BR" is
// accepted, "../x" is not.
bool IsPlainLanguageCode(std::string_view code) {
    if (code.empty()) return false;
    for (char c : code) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

void GameMultiLang::Awake() {
    if (!Instance) {
        Instance = this;
        engine().DontDestroyOnLoad(gameObject());
    } else {
        // A later copy gives way to the first, but still goes on to LoadLanguage, which fills the
        // shared table again from the stored choice.
        engine().Destroy(gameObject());
    }
    LoadLanguage();
}

void GameMultiLang::OnDestroy() {
    // A copy being destroyed must not clear the pointer to the instance that stays.
    if (Instance == this) Instance = nullptr;
}

void GameMultiLang::LoadLanguage() {
    if (!Fields) Fields.emplace();
    // Emptied ahead of the early return and the load: old texts would otherwise win over the new
    // ones, since the first text of a key is kept.
    Fields->clear();
    languageInUse.clear();
    if (!Instance) return;
    engine::Engine& e = Instance->engine();
    engine::PreferenceStore& prefs = e.Prefs();
    const std::string code = prefs.GetString("_language", defaultLang);
    if (prefs.GetInt("_language_index", -1) == -1) prefs.SetInt("_language_index", 0);
    // A stored language that can't be read leaves the default's texts, never blank labels; the
    // stored choice is kept, in case its file comes back.
    if (!LoadLanguageFile(code) && code != defaultLang) {
        e.GetLog().Error("the default language \"" + defaultLang + "\" is used instead");
        LoadLanguageFile(defaultLang);
    }
    // Letters that Chinese, Japanese and Korean each write their own way take the table's language's shapes.
    e.SetTextLanguage(languageInUse);
}

// On false the table and languageInUse are untouched, so the caller can try another code. Broken
// UTF-8 and repeated keys are logged but still count as loaded.
bool GameMultiLang::LoadLanguageFile(const std::string& code) {
    engine::Engine& e = Instance->engine();
    if (!IsPlainLanguageCode(code)) {
        e.GetLog().Error("the stored language code \"" + code +
                         "\" (\"_language\") is not a plain code of letters, digits, '-' and '_'; no texts loaded");
        return false;
    }
    const std::string path = "Languages/" + code;
    auto text = e.GetResources().LoadText(path);
    if (!text) {
        e.GetLog().Error("no language file for \"" + code + "\" (Resources/" + path + ".txt); no texts loaded");
        return false;
    }
    if (const int line = FirstBrokenUtf8Line(*text))
        e.GetLog().Error("Resources/" + path + ".txt line " + std::to_string(line) +
                         ": the text is not valid UTF-8; its broken bytes show as they are");
    for (auto& r : ReadLanguageText(*text, *Fields))
        e.GetLog().Error("Resources/" + path + ".txt line " + std::to_string(r.line) + ": the key [" + r.key +
                         "] appears again; its first text is kept");
    languageInUse = code;
    return true;
}

// After a fallback the language shown differs from the stored choice: with "en" and "fr" listed,
// "en" in use and 1 stored, this gives 0. The stored index comes back unchecked when no language
// is loaded or the list lacks it.
int GameMultiLang::ShownLanguageIndex(const std::vector<std::string>& langs, int storedIndex) {
    for (size_t i = 0; i < langs.size(); ++i)
        if (!languageInUse.empty() && langs[i] == languageInUse) return static_cast<int>(i);
    return storedIndex;
}

std::string GameMultiLang::GetTraduction(std::string_view key) {
    if (Fields)
        if (auto it = Fields->find(key); it != Fields->end()) return it->second;
    const std::string line = "There is no key with name: [" + std::string(key) + "] in your text files";
    if (Instance) Instance->engine().GetLog().Error(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
    return {};
}

}  // namespace game
