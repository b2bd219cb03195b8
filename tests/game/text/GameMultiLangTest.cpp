// The translation table and translated labels on the shipped scenes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/ui/Label.h"
#include "game/text/FontFix.h"
#include "game/text/GameMultiLang.h"
#include "game/text/TextTypes.h"
#include "tests/game/GameFixture.h"

namespace gametest {

namespace {
// The label the tests read to see which language is loaded: "SCORE" in English, "СЧЁТ" in Russian.
const char* ScoreCaption = "Canvas/TopBar/ScoreBox/Caption";

// Adds two ways to see a translation's outcome: the text a label really shows, asked for through
// the engine's drive commands, and the number of matching error lines in the log.
class TranslationFixture : public GameFixture {
protected:
    // Error lines equal to `text` among the log's lines from `from` on.
    int ErrorCount(const std::string& text, size_t from = 0) const {
        auto lines = log.AllLines();
        int n = 0;
        // The comparison adds 1 or 0. The whole text has to match, so a longer line that merely
        // contains it isn't counted.
        for (size_t i = from; i < lines.size(); ++i) n += lines[i].level == engine::LogLevel::Error && lines[i].text == text;
        return n;
    }
    std::string Text(const std::string& path) { return Drive("text " + path)["text"].get<std::string>(); }
};
}  // namespace

TEST_F(TranslationFixture, WithNothingStoredTheEnglishFileLoadsAndOnlyTheIndexIsStored) {
    StartScene("MainScene");
    EXPECT_EQ(Text(ScoreCaption), "SCORE");
    // A start without a stored choice writes index 0 but leaves the language key absent, so
    // English stays a default and doesn't become a choice the player made.
    EXPECT_EQ(prefs.GetInt("_language_index", -1), 0);
    EXPECT_FALSE(prefs.HasKey("_language"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(TranslationFixture, TheStoredLanguageIsReadAtEveryLoad) {
    prefs.SetString("_language", "de");
    prefs.SetInt("_language_index", 3);
    StartScene("MainMenu");
    EXPECT_EQ(Text("Canvas/LevelSelector/LevelTitle"), "Schwierigkeit");
    // Just the code changes here while the index stays at 3. The Russian text below shows that the
    // code decides which file is loaded, and that loading leaves a stored index alone.
    prefs.SetString("_language", "ru");
    ASSERT_TRUE(Drive("load MainScene")["ok"].get<bool>());
    // The command asks for the load; the frame carries it out and lets the labels take their
    // texts.
    Frames(1);
    EXPECT_EQ(Text(ScoreCaption), "СЧЁТ");
    EXPECT_EQ(prefs.GetInt("_language_index", -1), 3);
}

TEST_F(TranslationFixture, AMissingOrUnsafeLanguageFallsBackToEnglishAndSaysSo) {
    // The second code is a path that climbs out of the languages folder. It has to end in the same
    // fallback as a language that has no file.
    for (const char* code : {"xx", "../../scenes/MainMenu", ""}) {
        SCOPED_TRACE(code);
        prefs.SetString("_language", code);
        // The log keeps the lines of earlier rounds. Counting from here makes 1 the right answer
        // in each round; over the whole log the second round would already find 2.
        const size_t from = log.AllLines().size();
        StartScene("MainScene");
        EXPECT_EQ(Text(ScoreCaption), "SCORE");
        EXPECT_EQ(game::GameMultiLang::languageInUse, "en");
        EXPECT_EQ(ErrorCount("the default language \"en\" is used instead", from), 1);
        // A missing-key error would mean that the label was looked up in a table without English
        // texts. None may appear, so the fallback table has to be in place before the labels ask
        // for it.
        EXPECT_EQ(ErrorCount("There is no key with name: [SCORE] in your text files", from), 0);
        EXPECT_EQ(prefs.GetString("_language"), code) << "the stored choice is kept";
    }
}

TEST_F(TranslationFixture, EveryLookupOfAMissingKeyLogsOnceAndGivesEmptyText) {
    StartScene("MainScene");
    EXPECT_EQ(game::GameMultiLang::GetTraduction("NO_SUCH_KEY"), "");
    EXPECT_EQ(game::GameMultiLang::GetTraduction("NO_SUCH_KEY"), "");
    // Two lookups give two lines: a miss is not remembered, and the second request is reported
    // like the first.
    EXPECT_EQ(ErrorCount("There is no key with name: [NO_SUCH_KEY] in your text files"), 2);
    EXPECT_EQ(game::GameMultiLang::GetTraduction("LEVEL_HARD"), "Hard");
    // Keys are case-sensitive, so the lower-case form of an existing key is a miss.
    EXPECT_EQ(game::GameMultiLang::GetTraduction("level_hard"), "");
}

TEST_F(TranslationFixture, ALookupBeforeAnyLoadFindsNothing) {
    // Fields is static, so a table loaded by an earlier test in the same process could still be
    // there. The reset brings back the state before a first load.
    game::GameMultiLang::Fields.reset();
    EXPECT_EQ(game::GameMultiLang::Instance, nullptr);
    EXPECT_EQ(game::GameMultiLang::GetTraduction("VERSION"), "");
}

TEST_F(TranslationFixture, TheFirstInstanceLivesOnAndLaterOnesRemoveTheirObject) {
    StartScene("MainMenu");
    auto* first = game::GameMultiLang::Instance;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(engine->IsPersistent(first->gameObject()));
    // MainMenu comes up again in the middle, so the scene that the first instance came from is
    // also loaded a second time and must not replace it.
    for (const char* scene : {"MainScene", "MainMenu", "MainScene"}) {
        ASSERT_TRUE(Drive(std::string("load ") + scene)["ok"].get<bool>());
        Frames(1);
        EXPECT_EQ(game::GameMultiLang::Instance, first);
        // A second instance would mean that the newcomer stayed beside the first one after the
        // load.
        EXPECT_EQ(engine->FindObjectsOfType<game::GameMultiLang>().size(), 1u) << scene;
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(TranslationFixture, FontFixSmoothsTheLabelsOfListedFontsOnly) {
    const auto dir = std::filesystem::temp_directory_path() / ("karvo-fontfix-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "Fonts.json";
    // The three labels start unsmoothed so that a change shows. Two are bold and so use the one
    // listed font, one of them on an inactive object; the third uses the regular font, which isn't
    // listed.
    std::ofstream(file) << R"({"objects": [
        {"name": "Fix", "components": [{"type": "FontFix", "fonts": ["DejaVuSans-Bold"]}]},
        {"name": "Bold", "components": [{"type": "Label", "bold": true, "smooth": false}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Label", "bold": true, "smooth": false}]},
        {"name": "Plain", "components": [{"type": "Label", "smooth": false}]}]})";
    StartScene(file.string());
    EXPECT_TRUE(engine->FindPath("Bold")->GetComponent<engine::Label>()->smooth);
    // An inactive object is reached too, so its label is already right when it is shown later.
    EXPECT_TRUE(engine->FindPath("Hidden")->GetComponent<engine::Label>()->smooth);
    EXPECT_FALSE(engine->FindPath("Plain")->GetComponent<engine::Label>()->smooth);
    std::filesystem::remove_all(dir);
}

TEST(TextSceneCheck, NamesTranslatorsWithoutTheirLabelAndMisplacedManagers) {
    engine::TypeRegistry registry;
    game::RegisterAllTypes(registry);
    engine::SceneBuilder builder(registry, "test");
    std::vector<std::unique_ptr<engine::GameObject>> roots;
    // The scene is built straight from JSON, without an engine running it. Five objects break one
    // rule apiece: no label, a plain Label under a styled translator, no key, a GameMultiLang
    // below the root, and an unknown font. "Fine" is the valid counterpart.
    ASSERT_TRUE(builder.Build(nlohmann::json::parse(R"({"objects": [{"name": "Canvas", "children": [
        {"name": "NoLabel", "components": [{"type": "TextTranslator", "key": "SCORE"}]},
        {"name": "WrongKind", "components": [{"type": "Label"}, {"type": "StyledTextTranslator", "key": "BEST"}]},
        {"name": "NoKey", "components": [{"type": "Label"}, {"type": "TextTranslator"}]},
        {"name": "Nested", "components": [{"type": "GameMultiLang"}]},
        {"name": "Fonts", "components": [{"type": "FontFix", "fonts": ["Comic"]}]},
        {"name": "Fine", "components": [{"type": "RichLabel"}, {"type": "StyledTextTranslator", "key": "BEST"}]}]}]})"),
                              roots));
    std::vector<engine::LoadError> errors;
    game::CheckTextScene(roots, errors);
    // A set, because neither the order of the errors nor their number per object matters here.
    // Comparing the whole set also proves that "Fine" is not flagged.
    std::set<std::string> flagged;
    for (auto& e : errors) flagged.insert(e.objectPath);
    EXPECT_EQ(flagged, (std::set<std::string>{"Canvas/NoLabel", "Canvas/WrongKind", "Canvas/NoKey", "Canvas/Nested",
                                              "Canvas/Fonts"}));
}

}  // namespace gametest
