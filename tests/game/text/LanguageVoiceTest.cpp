// The game speaks to the player in one voice per language: where a language tells a familiar "you"
// from a polite one, a file uses one of them throughout. Checked through the words that carry the
// distinction on their own (pronouns, possessives, a few endings); an imperative's form is left to
// the reviewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/text/GameMultiLang.h"

namespace {

struct Voice {
    const char* language;
    // Whole words, matched as written; one starting with '-' matches the end of a word.
    std::vector<std::string> familiar, polite;
};

const Voice Voices[] = {
    {"fr", {"tu", "Tu", "te", "toi", "ton", "Ton", "ta", "Ta", "tes", "Tes"}, {"vous", "Vous", "votre", "Votre", "vos", "Vos"}},
    {"de", {"du", "Du", "dich", "dir", "dein", "deine", "Dein", "Deine", "deinen", "deinem", "deiner", "deines"},
     {"Ihnen", "Ihr", "Ihre", "Ihren", "Ihrem", "Ihrer", "Ihres"}},
    {"es", {"tú", "Tú", "tu", "Tu", "tus", "Tus", "te", "ti", "contigo"}, {"usted", "Usted", "ustedes"}},
    {"it", {"tu", "Tu", "ti", "Ti", "tuo", "tua", "tuoi", "tue"}, {"Lei", "Suo", "Sua", "Suoi"}},
    {"pt", {"tu", "Tu", "teu", "tua", "teus", "tuas", "contigo"}, {"senhor", "senhora"}},
    {"nl", {"je", "Je", "jij", "Jij", "jou", "jouw", "Jouw"}, {"u", "U", "uw", "Uw"}},
    {"ru", {"ты", "Ты", "тебя", "тебе", "тобой", "твой", "Твой", "твоя", "твоё", "твои", "Твои", "твоего", "твоей", "твоих"},
     {"вы", "Вы", "вас", "вам", "вами", "ваш", "Ваш", "ваша", "ваше", "ваши", "Ваши", "вашего", "вашей", "ваших"}},
    {"uk", {"ти", "Ти", "тебе", "тобі", "тобою", "твій", "Твій", "твоя", "твоє", "твої", "Твої", "твого", "твоїй", "твоїх"},
     {"ви", "Ви", "вас", "вам", "вами", "ваш", "Ваш", "ваша", "ваше", "ваші", "Ваші", "вашого", "вашій", "ваших"}},
    {"cs", {"ty", "Ty", "tebe", "tobě", "tebou", "tvůj", "Tvůj", "tvá", "tvoje", "Tvoje", "tvé", "tvých", "tvým"},
     {"vy", "Vy", "vás", "vám", "vámi", "váš", "Váš", "vaše", "Vaše", "vaši", "vašeho", "vašich", "vaší"}},
    {"pl", {"ty", "Ty", "ciebie", "cię", "tobie", "tobą", "twój", "Twój", "twoja", "twoje", "Twoje", "twoich", "twojego", "twojej", "twoim"},
     {"pan", "Pan", "pani", "Pani", "państwo", "Państwo", "państwa"}},
    {"tr", {"sen", "Sen", "seni", "sana", "senin", "Senin", "misin", "mısın", "musun", "müsün"},
     {"siz", "Siz", "sizi", "size", "sizin", "Sizin", "-iniz", "-ınız", "-unuz", "-ünüz", "-inizi", "-ınızı", "-unuzu", "-ünüzü"}},
    {"el", {"εσύ", "Εσύ", "σου", "σε"}, {"εσείς", "Εσείς", "σας"}},
    {"ro", {"tu", "Tu", "tău", "ta", "tale", "tăi", "îți", "te"}, {"dumneavoastră", "Dumneavoastră", "dvs"}},
    {"hu", {"te", "Te", "téged", "neked"}, {"ön", "Ön", "önt", "Önt", "önnek", "Önnek", "maga", "Maga"}},
    {"id", {"kamu", "Kamu", "-mu"}, {"Anda", "anda"}},
    {"zh-Hans", {"你"}, {"您"}},
    {"zh-Hant", {"你"}, {"您"}},
};

// Words split at ASCII blanks, digits and punctuation; any byte of a multi-byte character is part of a word.
std::vector<std::string> Words(const std::string& text, bool cjk) {
    std::vector<std::string> words;
    if (cjk) {
        // No spaces between words: every character is looked at alone.
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0xF0) n = 4;
            else if (c >= 0xE0) n = 3;
            else if (c >= 0xC0) n = 2;
            words.push_back(text.substr(i, n));
            i += n;
        }
        return words;
    }
    std::string word;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) word += ch;
        else if (!word.empty()) words.push_back(std::move(word)), word.clear();
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool Matches(const std::string& word, const std::string& marker) {
    if (marker.size() > 1 && marker[0] == '-') {
        const std::string end = marker.substr(1);
        return word.size() > end.size() && word.ends_with(end);
    }
    return word == marker;
}

// "KEY: word" for every text of the table that uses a marker.
std::vector<std::string> Uses(const game::TranslationTable& table, const std::vector<std::string>& markers, bool cjk) {
    std::vector<std::string> found;
    for (const auto& [key, text] : table)
        for (const auto& word : Words(text, cjk))
            for (const auto& marker : markers)
                if (Matches(word, marker)) found.push_back(key + ": " + word);
    return found;
}

std::string Joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& s : list) out += "\n  " + s;
    return out;
}

TEST(LanguageVoice, EachLanguageAddressesThePlayerOneWayThroughout) {
    const auto folder = std::filesystem::path(KARVO_ASSETS_DIR) / "Resources" / "Languages";
    for (const Voice& v : Voices) {
        SCOPED_TRACE(v.language);
        std::ifstream in(folder / (std::string(v.language) + ".txt"), std::ios::binary);
        ASSERT_TRUE(in) << "no language file " << v.language;
        std::ostringstream text;
        text << in.rdbuf();
        game::TranslationTable table;
        game::ReadLanguageText(text.str(), table);
        const bool cjk = std::string(v.language).starts_with("zh");
        const auto familiar = Uses(table, v.familiar, cjk), polite = Uses(table, v.polite, cjk);
        EXPECT_TRUE(familiar.empty() || polite.empty())
            << "the familiar form in:" << Joined(familiar) << "\nand the polite one in:" << Joined(polite);
    }
}

}  // namespace
