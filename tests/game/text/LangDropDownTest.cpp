// The language choosers: the stored choice shown at start, a choice stored and the scene loaded
// again, and the texts in the new language afterwards.
#include <algorithm>
#include <map>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/ui/Dropdown.h"
#include "engine/ui/DropdownList.h"
#include "game/board/GameManager.h"
#include "game/text/GameMultiLang.h"
#include "game/text/LangDropDown.h"
#include "game/text/StyledLangDropDown.h"
#include "tests/game/social/SocialFixture.h"

namespace gametest {

namespace {
// The two choosers of the menu's settings panel. The first is handled by LangDropDown, the second
// by StyledLangDropDown, and both work on the same two stored values.
const char* Standard = "Canvas/SettingsPanel/Options/LanguageRow/Dropdown";
const char* Rich = "Canvas/SettingsPanel/Options/LanguageEnglishNamesRow/Dropdown";
// The place in this list is the number kept as "_language_index": 3 is "de" and 6 is "ru".
// Reordering it would change what an already stored index means.
const std::vector<std::string> Codes{"en", "es", "fr", "de", "it", "pt", "ru", "tr"};

// Tests of the shipped choosers start MainMenu and then call OpenSettings, since the choosers
// don't exist before that. Tests in the game scene make their own with AddChooser and change its
// value directly.
class ChooserFixture : public SocialFixture {
protected:
    // Neither step is checked for null, so the path has to exist by now. The lookup by the base
    // type serves for the rich chooser's dropdown as well.
    engine::Dropdown* DropdownAt(const char* path) { return engine->FindPath(path)->GetComponent<engine::Dropdown>(); }
    // The choosers sit in the settings panel: they are made when it first shows, their labels
    // take their texts in the frame after.
    void OpenSettings() {
        // A failed ASSERT in a helper leaves just the helper; the calling test runs on and fails
        // at its own checks.
        ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
        Frames(1);
    }
    // A chooser of either kind made in code, placed in the running scene.
    template <class Chooser, class Drop>
    Chooser& AddChooser(std::vector<std::string> langs, const char* chooserType, const char* dropType) {
        // Dropdown and chooser go on the same object, with options and codes set before Place puts
        // it into the running scene, so the chooser finds them filled when it starts. The result
        // is fetched from what Place returns because this tree ends with the function.
        engine::GameObject tree("Chooser");
        AddTo<Drop>(tree, dropType).options = {"One", "Two", "Three"};
        AddTo<Chooser>(tree, chooserType).myLangs = std::move(langs);
        return *Place(tree).GetComponent<Chooser>();
    }
};
}  // namespace

TEST_F(ChooserFixture, BothChoosersShowTheStoredChoiceWithoutChoosingIt) {
    prefs.SetInt("_language_index", 3);
    prefs.SetString("_language", "de");
    StartWithServices("MainMenu");
    OpenSettings();
    for (const char* path : {Standard, Rich}) {
        EXPECT_EQ(DropdownAt(path)->Value(), 3) << path;
        // One listener means that the chooser has attached itself to its dropdown, and has done so
        // once. With two, a single choice would be handled twice.
        EXPECT_EQ(DropdownAt(path)->ListenerCount(), 1u) << path;
    }
    EXPECT_EQ(Text(std::string(Standard) + "/Caption"), "Deutsch");
    // Showing the stored value must not pass through the change handler. Otherwise opening the
    // settings would store the language again and reload the scene.
    EXPECT_FALSE(Logged("language changed"));
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
}

// A stored language whose file is missing shows English, the language of the texts on screen.
TEST_F(ChooserFixture, BothChoosersShowTheLanguageInUseWhenTheStoredOneIsMissing) {
    // Index 2 alone would point at "fr", but the texts have fallen back to English. Expecting 0
    // below shows that the choosers follow the language in use and not the stored index.
    prefs.SetInt("_language_index", 2);
    prefs.SetString("_language", "xx");
    StartWithServices("MainMenu");
    OpenSettings();
    for (const char* path : {Standard, Rich}) EXPECT_EQ(DropdownAt(path)->Value(), 0) << path;
    EXPECT_EQ(Text(std::string(Standard) + "/Caption"), "English");
}

TEST_F(ChooserFixture, NothingStoredShowsTheFirstOption) {
    StartWithServices("MainMenu");
    OpenSettings();
    EXPECT_EQ(DropdownAt(Standard)->Value(), 0);
    EXPECT_EQ(DropdownAt(Rich)->Value(), 0);
}

TEST_F(ChooserFixture, TheStandardChooserStoresTheChoiceAndReloadsTheMenuInTheNewLanguage) {
    StartWithServices("MainMenu");
    OpenSettings();
    EXPECT_EQ(Text("Canvas/SettingsPanel/Heading"), "Settings");
    ASSERT_TRUE(Drive(std::string("select ") + Standard + " 2")["ok"]);
    // The index and the code are both written during the selection itself, before a frame runs.
    // The load that follows reads the code, so it has to be stored by then.
    EXPECT_EQ(prefs.GetInt("_language_index", -1), 2);
    EXPECT_EQ(StoredString("_language"), "fr");
    // This chooser logs the option's text, while the rich one logs the language code.
    EXPECT_TRUE(Logged("language changed to Français"));
    EXPECT_TRUE(engine->SceneLoadPending());
    // The first frame makes the load, the second gives the new scene's labels time to take their
    // texts.
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
    EXPECT_EQ(Text("Canvas/MenuScreenPanel/StartButtons/PlayButton/Text"), "Jouer");
    // The reload has built the menu anew with its settings panel closed, so the panel must be
    // opened again before its texts and choosers can be read.
    OpenSettings();
    EXPECT_EQ(Text("Canvas/SettingsPanel/Heading"), "Réglages");
    EXPECT_EQ(Text("Canvas/LevelSelector/LevelTitle"), "Difficulté");
    EXPECT_EQ(DropdownAt(Standard)->Value(), 2);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ChooserFixture, TheRichChooserLogsTheCodeAndLoadsTheMenu) {
    StartWithServices("MainMenu");
    OpenSettings();
    ASSERT_TRUE(Drive(std::string("select ") + Rich + " 6")["ok"]);
    EXPECT_EQ(StoredString("_language"), "ru");
    EXPECT_EQ(prefs.GetInt("_language_index", -1), 6);
    EXPECT_TRUE(Logged("language changed to ru"));
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
    EXPECT_EQ(Text("Canvas/MenuScreenPanel/StartButtons/PlayButton/Text"), "Играть");
    OpenSettings();
    EXPECT_EQ(DropdownAt(Rich)->Value(), 6);
    // The choice was made in the other chooser. This one shows it too, as both take their value
    // from the stored state when they are made.
    EXPECT_EQ(DropdownAt(Standard)->Value(), 6);
}

TEST_F(ChooserFixture, InTheGameSceneTheStandardChooserResumesAndReloadsTheGame) {
    StartWithServices("MainScene");
    auto& chooser = AddChooser<game::LangDropDown, engine::Dropdown>({"en", "es", "fr"}, "LangDropDown", "Dropdown");
    // The chooser was given no dropdown; it has to have found the one on its own object.
    ASSERT_NE(chooser.drp, nullptr);
    ASSERT_NE(game::GameManager::Instance, nullptr);
    // The game is paused first so that the state checked below can show that the chooser resumed
    // it.
    game::GameManager::Instance->PauseGame();
    // SetValue calls the listeners just as a player's choice does. Value 1 picks the second entry
    // of both lists: code "es" and option text "Two".
    chooser.drp->SetValue(1);
    EXPECT_EQ(game::GameManager::Instance->State, game::GameState::Playing);
    EXPECT_EQ(StoredString("_language"), "es");
    EXPECT_TRUE(Logged("language changed to Two"));
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainScene");
    EXPECT_EQ(Text("Canvas/TopBar/ScoreBox/Caption"), "PUNTOS");
}

TEST_F(ChooserFixture, TheRichChooserLeadsToTheMenuFromTheGameScene) {
    StartWithServices("MainScene");
    auto& chooser = AddChooser<game::StyledLangDropDown, engine::RichDropdown>({"en", "es", "it"}, "StyledLangDropDown", "RichDropdown");
    game::GameManager::Instance->PauseGame();
    // Value 2 picks "it", the third code.
    chooser.drp->SetValue(2);
    // No call to the board.
    EXPECT_EQ(game::GameManager::Instance->State, game::GameState::Paused);
    // One frame is enough for the scene's name; no label text is read here.
    Frames(1);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
    EXPECT_EQ(StoredString("_language"), "it");
}

TEST_F(ChooserFixture, AnOptionWithoutACodeChangesNothing) {
    StartWithServices("MainScene");
    // Three options but one code: option 2 lies beyond the end of myLangs. The chooser has to
    // notice this before it stores a code or asks for a load.
    auto& standard = AddChooser<game::LangDropDown, engine::Dropdown>({"en"}, "LangDropDown", "Dropdown");
    standard.drp->SetValue(2);
    EXPECT_TRUE(Logged("option 2 has no language code in myLangs"));
    EXPECT_FALSE(prefs.HasKey("_language"));
    EXPECT_FALSE(engine->SceneLoadPending());
}

// Each language file's first line names the language in itself: "# Karvo 2048: Polski (pl). ...".
std::string OwnNameOf(const std::string& code) {
    std::ifstream in(std::filesystem::path(KARVO_ASSETS_DIR) / "Resources" / "Languages" / (code + ".txt"));
    std::string line;
    std::getline(in, line);
    // For "# Karvo 2048: Polski (pl). ..." the head is 14 characters long and the tail is found at
    // 20, so the 6 characters between them are returned: "Polski".
    const std::string head = "# Karvo 2048: ", tail = " (" + code + ").";
    // A missing file gives an empty line and ends up here too. The returned text equals no option,
    // so the comparison fails and its message names the file.
    if (!line.starts_with(head) || line.find(tail) == std::string::npos) return "(no name line in " + code + ".txt)";
    return line.substr(head.size(), line.find(tail) - head.size());
}

TEST_F(ChooserFixture, TheShippedChoosersListEveryLanguageFileByItsOwnName) {
    std::set<std::string> files;
    // The file name without its extension is the language code: pl.txt gives "pl".
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KARVO_ASSETS_DIR) / "Resources" / "Languages"))
        files.insert(entry.path().stem().string());
    EXPECT_GE(files.size(), 30u);
    StartWithServices("MainMenu");
    OpenSettings();
    for (const char* path : {Standard, Rich}) {
        auto* object = engine->FindPath(path);
        // The two chooser classes each have their own myLangs, so the one present on the object is
        // used. Both branches are lvalues of the same type, so the reference binds to the
        // component's own list.
        const auto& langs = object->GetComponent<game::LangDropDown>()
                                ? object->GetComponent<game::LangDropDown>()->myLangs
                                : object->GetComponent<game::StyledLangDropDown>()->myLangs;
        // The first eight keep their places: a stored index must still mean the same language.
        ASSERT_GE(langs.size(), Codes.size()) << path;
        EXPECT_TRUE(std::equal(Codes.begin(), Codes.end(), langs.begin())) << path;
        EXPECT_EQ(std::set<std::string>(langs.begin(), langs.end()), files) << path;
        // The sets compared above would hide a code listed twice; comparing the sizes brings it to
        // light.
        EXPECT_EQ(langs.size(), files.size()) << path << " offers a language twice";
        const auto& options = DropdownAt(path)->options;
        ASSERT_EQ(options.size(), langs.size()) << path;
        for (size_t i = 0; i < langs.size(); ++i) {
            const std::string name = OwnNameOf(langs[i]);
            // This compares pointers, which works because the loop runs over the very pointers
            // Standard and Rich. A rich option begins with the language's own name in bold and may
            // go on after it.
            if (path == Standard) EXPECT_EQ(options[i], name) << langs[i];
            else EXPECT_TRUE(options[i].starts_with("<b>" + name + "</b>")) << langs[i] << ": " << options[i];
        }
    }
    // The game screen's chooser, in its settings panel, offers the same list.
    std::ifstream in(std::filesystem::path(KARVO_ASSETS_DIR) / "scenes" / "MainScene.json");
    // This chooser is checked in the scene file itself, without starting the game scene.
    const auto scene = nlohmann::json::parse(in);
    int choosers = 0;
    std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& object) {
        // Both lists are gathered first and compared after the loop, so the order of the two
        // components on the object doesn't matter.
        std::vector<std::string> options, langs;
        for (auto& c : object.value("components", nlohmann::json::array())) {
            if (c.value("type", "") == "Dropdown") options = c["options"].get<std::vector<std::string>>();
            if (c.value("type", "") == "LangDropDown") langs = c["myLangs"].get<std::vector<std::string>>();
        }
        if (!langs.empty()) {
            ++choosers;
            EXPECT_EQ(std::set<std::string>(langs.begin(), langs.end()), files);
            // A failure leaves just this call of visit. It also protects the loop below from
            // indexing past the shorter list.
            ASSERT_EQ(options.size(), langs.size());
            for (size_t i = 0; i < langs.size(); ++i) EXPECT_EQ(options[i], OwnNameOf(langs[i]));
        }
        for (auto& child : object.value("children", nlohmann::json::array())) visit(child);
    };
    for (auto& o : scene["objects"]) visit(o);
    // Without this count the test would pass on a scene that has no chooser at all, since none of
    // the checks in visit would run.
    EXPECT_EQ(choosers, 1);
}

TEST_F(ChooserFixture, TheLongListScrollsByDraggingAndATapPicksTheRowUnderTheFinger) {
    StartWithServices("MainMenu");
    OpenSettings();
    auto* drop = DropdownAt(Standard);
    const engine::Rect control = engine->WorldRect(drop->gameObject());
    // Reference units to screen pixels, as the player's finger sees them.
    const float s = engine->ReferenceScale();
    const engine::Vec2 origin = engine->ScreenToReference({0, 0});
    // The reverse of ScreenToReference. With a scale of 2 and an origin of (0, -100), the
    // reference point (50, 0) lies at pixel (100, 200).
    auto screen = [&](engine::Vec2 ref) { return engine::Vec2{(ref.x - origin.x) * s, (ref.y - origin.y) * s}; };
    auto touch = [&](engine::TouchPhase phase, engine::Vec2 ref) {
        // A frame follows each queued touch, so the list sees one phase at a time, as it would
        // with a real finger.
        engine->QueueTouch({0, phase, screen(ref)});
        Frames(1);
    };
    ASSERT_TRUE(Drive(std::string("click ") + Standard)["ok"]);
    ASSERT_TRUE(drop->expanded);
    // The placement says how many rows fit and on which side of the control the list opens. The
    // checks and the direction of the drag below depend on both.
    const auto place = engine::PlaceDropdownList(*drop, control);
    ASSERT_LT(place.rows, static_cast<int>(drop->options.size())) << "30 languages don't fit one screen";
    ASSERT_GE(place.rows, 4);
    // Every shown row is on the screen; the rest have no area.
    int shown = 0;
    for (int i = 0; i < static_cast<int>(drop->options.size()); ++i) {
        const engine::Rect row = engine::DropdownOptionRect(*drop, control, i);
        if (row.width <= 0) continue;
        ++shown;
        EXPECT_GE(row.y, 0) << i;
        EXPECT_LE(row.y + row.height, game::Canvas().y) << i;
    }
    EXPECT_EQ(shown, place.rows);
    EXPECT_EQ(drop->firstShown, 0);
    // Drag the list by the whole of its length: it stops at its last row.
    const engine::Rect area = engine::DropdownListRect(*drop, control);
    const engine::Vec2 middle = area.Center();
    // The sign follows the side on which the list opens, so that the drag leads towards the later
    // rows in either case. One control height per option is meant to be more than the list can
    // scroll.
    const float toEnd = (place.below ? 1.0f : -1.0f) * control.height * static_cast<float>(drop->options.size());
    touch(engine::TouchPhase::Began, middle);
    touch(engine::TouchPhase::Moved, {middle.x, middle.y + toEnd / 2});
    touch(engine::TouchPhase::Moved, {middle.x, middle.y + toEnd});
    touch(engine::TouchPhase::Ended, {middle.x, middle.y + toEnd});
    EXPECT_TRUE(drop->expanded) << "a drag picks nothing";
    // The first shown row can't go beyond the options minus the visible rows: 30 options with 10
    // rows stop at 20, which keeps the list filled to its end.
    EXPECT_EQ(drop->firstShown, static_cast<int>(drop->options.size()) - place.rows);
    // Nothing stored means that lifting the finger after the drag was not taken for a tap on a
    // row.
    EXPECT_FALSE(prefs.HasKey("_language"));
    // The last language is now on screen: a tap on it picks it.
    const int last = static_cast<int>(drop->options.size()) - 1;
    // The rectangle has to be asked for after the drag, because before it this row was not shown
    // and had no area.
    const engine::Rect row = engine::DropdownOptionRect(*drop, control, last);
    ASSERT_GT(row.width, 0);
    // Down and up at the same point with no move between them make a tap, which picks the row
    // where the drag did not.
    touch(engine::TouchPhase::Began, row.Center());
    touch(engine::TouchPhase::Ended, row.Center());
    EXPECT_EQ(StoredString("_language"), "ko");
    // The choice reloads the menu, so the panel has to be opened again before the caption can be
    // read.
    Frames(2);
    OpenSettings();
    EXPECT_EQ(Text(std::string(Standard) + "/Caption"), "한국어");
}

// Chinese, Japanese and Korean write many of the same characters differently: every text is
// drawn as written in the language of the texts, and each chooser row in the language it names.
TEST_F(ChooserFixture, TextsAreDrawnInTheirLanguageAndEachChooserRowInItsOwn) {
    prefs.SetString("_language", "ja");
    StartWithServices("MainMenu");
    OpenSettings();
    ASSERT_TRUE(Drive(std::string("click ") + Standard)["ok"]);
    Frames(1);
    // Maps a drawn text to the language it was drawn in. A text drawn twice keeps the language of
    // its last command, and one that wasn't drawn reads as empty and fails the comparison.
    std::map<std::string, std::string> languageOf;
    for (auto& command : engine->LastDrawList().commands)
        if (auto* t = std::get_if<engine::DrawText>(&command)) languageOf[t->text] = t->language;
    EXPECT_EQ(languageOf[game::GameMultiLang::GetTraduction("MENU_SETTINGS")], "ja");
    // The rows begin with a left-to-right mark.
    EXPECT_EQ(languageOf["\xE2\x80\x8E" "日本語"], "ja");
    // This row is drawn as Chinese although the texts in use are Japanese, so a row's language
    // comes from the entry and not from the current setting.
    EXPECT_EQ(languageOf["\xE2\x80\x8E" "简体中文"], "zh-Hans");
    EXPECT_EQ(languageOf["日本語"], "ja") << "the caption of the chosen language";
}

TEST(LanguageChooserCheck, NamesAMissingDropdownAndUnmatchedCodes) {
    std::vector<std::unique_ptr<engine::GameObject>> roots;
    roots.push_back(std::make_unique<engine::GameObject>("Lonely"));
    roots.back()->AddComponent<game::LangDropDown>();
    roots.push_back(std::make_unique<engine::GameObject>("Short"));
    // This object breaks two rules at once: it has one code for two options, and the code is a
    // path rather than a plain language code. With the missing dropdown of "Lonely" that makes
    // three errors.
    roots.back()->AddComponent<engine::RichDropdown>().options = {"a", "b"};
    roots.back()->AddComponent<game::StyledLangDropDown>().myLangs = {"../en"};
    std::vector<engine::LoadError> errors;
    game::CheckLanguageChoosers(roots, errors);
    // The checks below index the list, so a wrong count has to end the test here. They also rely
    // on the errors coming in the order of the roots.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].objectPath, "Lonely");
    EXPECT_EQ(errors[0].field, "LangDropDown");
    EXPECT_EQ(errors[1].field, "StyledLangDropDown.myLangs");
    EXPECT_NE(errors[1].message.find("1 language codes for 2 options"), std::string::npos);
    EXPECT_NE(errors[2].message.find("\"../en\""), std::string::npos);
}

}  // namespace gametest
