// The language-file reader on tricky lines, and the shipped language files themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/text/GameMultiLang.h"

namespace {

using game::ReadLanguageText;
using game::TranslationTable;

// A text and the whole table it must give. The tables are compared for equality, so an entry too
// many fails a case just as a missing one does.
struct ReaderCase {
    const char* name;
    std::string text;
    TranslationTable expected;
};

TEST(LanguageFile, ReadsTrickyLines) {
    const ReaderCase cases[] = {
        {"two equals signs: the key ends at the first", "A=b=c\n", {{"A", "b=c"}}},
        {"a leading # is a comment", "#C=x\nD=y\n", {{"D", "y"}}},
        {"a blank before # makes an entry", " #C=x\n", {{" #C", "x"}}},
        {"blank lines and comments between entries", "A=1\n\n#B=2\n\nC=3\n", {{"A", "1"}, {"C", "3"}}},
        {"blanks around = are kept", "K = v\n", {{"K ", " v"}}},
        {"backslash n is a line feed", "T=one\\ntwo\n", {{"T", "one\ntwo"}}},
        {"other backslashes stay", "T=a\\tb\\\\nc\\\n", {{"T", "a\\tb\\\nc\\"}}},
        {"CR LF ends a line like LF", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
        {"the last line needs no line end", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
        {"a lone CR stays in its line", "K\rX=a\rb\n", {{"K\rX", "a\rb"}}},
        {"only the CR before LF is a line end", "A=x\r\r\n", {{"A", "x\r"}}},
        {"a CR at the very end stays", "A=x\r", {{"A", "x\r"}}},
        {"a line without = is skipped", "just words\nA=1\n", {{"A", "1"}}},
        {"empty key and empty text are entries", "=x\nE=\n", {{"", "x"}, {"E", ""}}},
        {"keys are case-sensitive", "a=1\nA=2\n", {{"a", "1"}, {"A", "2"}}},
        {"a byte-order mark belongs to no key", "\xEF\xBB\xBFVERSION=Version\n", {{"VERSION", "Version"}}},
        {"UTF-8 texts pass through", "SCORE=СЧЁТ\n", {{"SCORE", "СЧЁТ"}}},
        {"an empty file", "", {}},
    };
    for (const auto& c : cases) {
        TranslationTable table;
        // The reader returns the keys that came more than once. No case repeats one, so the list
        // must be empty; a line skipped for want of an equals sign is not reported there either.
        EXPECT_TRUE(ReadLanguageText(c.text, table).empty()) << c.name;
        EXPECT_EQ(table, c.expected) << c.name;
    }
}

TEST(LanguageFile, CrLfAndLfFilesGiveTheSameTable) {
    const std::string lf = "# comment\nLEVEL_EASY=Easy\nTIP=a\\nb\n\nNO_SPACE=No room";
    std::string crlf;
    // Only real line feeds are widened to CR LF. The "\\n" in TIP is a backslash and an n, so it
    // goes through unchanged and both texts differ in their line ends alone.
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    TranslationTable a, b;
    ReadLanguageText(lf, a);
    ReadLanguageText(crlf, b);
    EXPECT_EQ(a, b);
    // LEVEL_EASY, TIP and NO_SPACE. Without the count, a reader that found nothing in either text
    // would pass, as two empty tables are equal.
    EXPECT_EQ(a.size(), 3u);
}

TEST(LanguageFile, ARepeatedKeyKeepsItsFirstTextAndIsReportedWithItsLine) {
    TranslationTable table;
    auto repeated = ReadLanguageText("A=first\n# note\nB=2\nA=second\n", table);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].line, 4);
    EXPECT_EQ(repeated[0].key, "A");
    EXPECT_EQ(table.at("A"), "first");
}

TEST(LanguageFile, OnlyPlainCodesNameAFile) {
    for (const char* good : {"en", "pt-BR", "zh_Hant", "x1"}) EXPECT_TRUE(game::IsPlainLanguageCode(good)) << good;
    // A code may not bring a path, an extension, a blank, a line end or a letter outside ASCII,
    // and it may not be empty.
    for (const char* bad : {"", "../en", "en/../../x", "en.txt", "e n", "/etc/passwd", "en\n", "ü"})
        EXPECT_FALSE(game::IsPlainLanguageCode(bad)) << bad;
}

// ---- the shipped files ----

const std::filesystem::path Languages = std::filesystem::path(KARVO_ASSETS_DIR) / "Resources" / "Languages";

// Read as binary so that a CR reaches the caller on every platform; the check for LF line ends
// relies on it. A file that can't be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every key a translated label of a scene asks for.
void CollectSceneKeys(const nlohmann::json& object, std::set<std::string>& keys) {
    // A missing "components" or "children" counts as an empty list, so plain objects need neither.
    // A translator without a "key" adds the empty string, which is then looked up in English like
    // any other key.
    for (auto& c : object.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "TextTranslator" || c.value("type", "") == "StyledTextTranslator")
            keys.insert(c.value("key", ""));
    for (auto& child : object.value("children", nlohmann::json::array())) CollectSceneKeys(child, keys);
}

// Drops the texts, so that two languages can be compared by their keys alone, and a failure prints
// both sets.
std::set<std::string> KeysOf(const TranslationTable& table) {
    std::set<std::string> keys;
    for (auto& [k, v] : table) keys.insert(k);
    return keys;
}

TEST(ShippedLanguages, EveryFileHoldsExactlyTheKeysOfEnglishOnceWithText) {
    TranslationTable english;
    // English is the measure for the other files, so a repeated key here ends the test at once
    // instead of failing against each language.
    ASSERT_TRUE(ReadLanguageText(ReadFile(Languages / "en.txt"), english).empty());
    std::set<std::string> codes;
    for (auto& entry : std::filesystem::directory_iterator(Languages)) {
        // The name without its extension is the code: "zh-Hans.txt" gives "zh-Hans". English is in
        // the folder too and is simply compared with itself.
        const std::string code = entry.path().stem().string();
        codes.insert(code);
        ASSERT_EQ(entry.path().extension(), ".txt") << entry.path();
        EXPECT_TRUE(game::IsPlainLanguageCode(code)) << code;
        TranslationTable table;
        const std::string text = ReadFile(entry.path());
        // The call in the loop's head also fills the table, so the checks on the table must stay
        // below it.
        for (auto& r : ReadLanguageText(text, table)) ADD_FAILURE() << code << ": line " << r.line << " repeats " << r.key;
        EXPECT_EQ(KeysOf(table), KeysOf(english)) << code;
        for (auto& [key, value] : table) EXPECT_FALSE(value.empty()) << code << ": " << key;
        // Searched in the raw text because the table can't show it: the reader takes CR LF as a
        // plain line end.
        EXPECT_EQ(text.find('\r'), std::string::npos) << code << " keeps LF line ends";
    }
    // A lower bound, so a new language needs no change here, while a folder that lost many files
    // still fails.
    EXPECT_GE(codes.size(), 30u);
    for (const char* code : {"en", "es", "fr", "de", "it", "pt", "ru", "tr", "ar", "he", "zh-Hans", "zh-Hant", "ja", "ko",
                             "hi", "th", "vi", "pl", "nl", "uk"})
        EXPECT_TRUE(codes.contains(code)) << code;
}

// Counts hits that don't overlap, going on behind each one: "\n" in "a\nb\n" is found at 1 and 3,
// so 2. The mark sought must not be empty, or the search would stay at one place and never end.
int Count(std::string_view text, std::string_view what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(ShippedLanguages, EveryTextKeepsTheLineBreaksAndMarkupOfEnglish) {
    TranslationTable english;
    ReadLanguageText(ReadFile(Languages / "en.txt"), english);
    for (auto& entry : std::filesystem::directory_iterator(Languages)) {
        TranslationTable table;
        ReadLanguageText(ReadFile(entry.path()), table);
        for (auto& [key, value] : table) {
            // Keys that English lacks are reported by the test of the key sets; here they are
            // passed over, as there is nothing to compare with.
            if (!english.contains(key)) continue;
            const std::string& en = english.at(key);
            // A line feed here was a "\n" in the file.
            for (const char* mark : {"\n", "<b>", "</b>", "<i>", "</i>"})
                EXPECT_EQ(Count(value, mark), Count(en, mark)) << entry.path().filename().string() << ": " << key << " " << mark;
            // The texts that end in ": " have a file name or a figure put after them.
            if (en.ends_with(": ")) {
                // The bytes are the full-width colon in UTF-8, accepted without a blank after it.
                // Any other text must end in a blank, or the name or figure would stick to it.
                EXPECT_TRUE(value.ends_with(" ") || value.ends_with("\xEF\xBC\x9A"))
                    << entry.path().filename().string() << ": " << key << " needs room for what follows";
            }
        }
    }
}

// Texts that may read the same as in English: the game's name, and words these languages share
// with English.
const std::set<std::string> SameAsEnglish{
    "*:SHARE_EXTRA_SUBJECT", "*:APP_NAME", "de:VERSION", "fr:VERSION", "sv:VERSION", "da:VERSION", "de:LEVEL_NORMAL",
    "es:LEVEL_NORMAL", "fr:LEVEL_NORMAL", "pt:LEVEL_NORMAL", "tr:LEVEL_NORMAL", "sv:LEVEL_NORMAL", "da:LEVEL_NORMAL",
    "nb:LEVEL_NORMAL", "fr:SCORE", "nl:SCORE", "de:GAME_SHOP", "fr:GAME_MENU", "it:GAME_MENU", "pt:GAME_MENU",
    "pl:GAME_MENU", "nl:GAME_MENU", "da:GAME_MENU", "id:GAME_MENU", "ms:GAME_MENU", "nl:RATE_LATER",
    "fr:SCORE_NOW", "nl:SCORE_NOW"};

TEST(ShippedLanguages, NoTextIsLeftInEnglishBeyondTheAllowedOnes) {
    TranslationTable english;
    ReadLanguageText(ReadFile(Languages / "en.txt"), english);
    for (auto& entry : std::filesystem::directory_iterator(Languages)) {
        const std::string code = entry.path().stem().string();
        // Compared with itself, English would fail on nearly every key.
        if (code == "en") continue;
        TranslationTable table;
        ReadLanguageText(ReadFile(entry.path()), table);
        for (auto& [key, value] : table)
            if (english.contains(key) && value == english.at(key)) {
                // An entry with "*" allows the key in every language, one with a code in that
                // language only: SCORE may match English in fr and nl, but fails in es. An
                // allowance that is no longer needed goes unnoticed, since only equal texts get
                // here.
                EXPECT_TRUE(SameAsEnglish.contains("*:" + key) || SameAsEnglish.contains(code + ":" + key))
                    << code << ": " << key << " is still the English \"" << value << "\"";
            }
    }
}

// One variant per language and one word per idea: Portuguese as written in Brazil, and every
// "Settings" the same word.
TEST(ShippedLanguages, PortugueseAndFrenchKeepToOneVariantAndOneWordForSettings) {
    struct Case {
        const char* code;
        std::vector<std::string> notUsed;  // forms of the other variant, or the other word
    };
    // Forms are found as plain substrings, with case and blanks counting. The blank before
    // "partilhar" matters: without it the form would also be found inside "compartilhar", the
    // Brazilian word.
    const Case cases[] = {
        {"pt", {"Partilhar", " partilhar", "guardar", "guardada", "ligação", "Definições", "Opções", "Está a ", "numa ",
                "Iniciar sessão", "«"}},
        {"fr", {"Paramètres"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TranslationTable table;
        ReadLanguageText(ReadFile(Languages / (std::string(c.code) + ".txt")), table);
        EXPECT_EQ(table["MENU_SETTINGS"], table["GAME_SETTINGS"]);
        EXPECT_EQ(table["SETTINGS_BUTTON"], table["GAME_SETTINGS"]);
        for (auto& [key, text] : table)
            for (const std::string& form : c.notUsed) EXPECT_EQ(text.find(form), std::string::npos) << key << ": " << form;
    }
}

// The keys are read from where they are asked for: every capitalised string the game's code writes
// (a key is the only such string there) and every key the scenes' texts name.
TEST(ShippedLanguages, EnglishHasEveryKeyTheCodeAndTheScenesAskFor) {
    TranslationTable english;
    ReadLanguageText(ReadFile(Languages / "en.txt"), english);
    std::set<std::string> wanted;
    // At least four characters between quotes, starting with a capital: "VERSION" is taken, "OK"
    // and "MainMenu" are not. The group leaves out the quotes.
    const std::regex key("\"([A-Z][A-Z0-9_]{3,})\"");
    // The game folder lies beside the assets folder. This needs KARVO_ASSETS_DIR without a slash
    // at its end, as parent_path would then take off only the slash.
    const std::filesystem::path code = std::filesystem::path(KARVO_ASSETS_DIR).parent_path() / "game";
    for (auto& file : std::filesystem::recursive_directory_iterator(code)) {
        if (file.path().extension() != ".cpp" && file.path().extension() != ".h") continue;
        const std::string text = ReadFile(file.path());
        // The iterator keeps pointing into the text and to the regex, so both have to be named
        // objects that outlive the loop.
        for (std::sregex_iterator m(text.begin(), text.end(), key), end; m != end; ++m) wanted.insert((*m)[1].str());
    }
    // Those the code builds or passes on, found above by their literal: a lost scan would find none.
    for (const char* named : {"TIP_2048", "LEVEL_HARD", "NOTE_DATA_DISK_FULL", "SHARE_EXTRA_TEXT", "VERSION"})
        EXPECT_TRUE(wanted.contains(named)) << named << " not found in the code";
    for (auto& scene : std::filesystem::directory_iterator(std::filesystem::path(KARVO_ASSETS_DIR) / "scenes")) {
        // Each entry of the scenes folder has to be valid JSON, as parse throws otherwise and
        // fails the test. A scene without "objects" just adds no keys.
        auto doc = nlohmann::json::parse(ReadFile(scene.path()));
        for (auto& o : doc["objects"]) CollectSceneKeys(o, wanted);
    }
    // Checked in this direction only: a key in English that nobody asks for is not reported.
    for (auto& k : wanted) EXPECT_TRUE(english.contains(k)) << k;
}

}  // namespace
