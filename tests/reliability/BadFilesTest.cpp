// The shipped language files, scenes and templates damaged every way a disk, an editor or a
// download can damage them: cut short at any byte, bytes changed, filled with NULs, emptied, grown
// huge, holding broken UTF-8 or keys written twice. The game must not crash, and must say what is
// wrong and where in its log or its validator.
#include <random>

#include "engine/resources/AssetCheck.h"
#include "engine/resources/SceneBuilder.h"
#include "game/board/GameManager.h"
#include "game/messages/SSTools.h"
#include "game/text/GameMultiLang.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

// The shipped files themselves, which the tests must only read: damage is written to scratch
// copies.
const fs::path Shipped = KARVO_ASSETS_DIR;

// Takes the text by value, so the caller's original stays whole for the next change. The position
// must be inside the text, and a mask other than zero is sure to change the byte.
std::string Flip(std::string bytes, size_t at, unsigned char mask) {
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    return bytes;
}

// The text must lie within one line of level Error; a warning with the same words doesn't count.
bool HasError(const engine::Log& log, std::string_view text) {
    for (const auto& line : log.AllLines())
        if (line.level == engine::LogLevel::Error && line.text.find(text) != std::string::npos) return true;
    return false;
}

// A copy of the shipped assets (links to the shipped files) with one file replaced.
class AssetsWith {
public:
    // Resources is linked file by file, so that one file can be swapped, while the other three
    // folders are linked whole. Languages is created first because a link can't be made in a
    // folder that doesn't exist; another subfolder of Resources would need the same.
    AssetsWith(const fs::path& relative, std::string_view content) {
        for (const char* part : {"scenes", "fonts", "sounds"}) fs::create_directory_symlink(Shipped / part, root() / part);
        fs::create_directories(root() / "Resources" / "Languages");
        for (const auto& entry : fs::recursive_directory_iterator(Shipped / "Resources"))
            if (entry.is_regular_file())
                fs::create_symlink(entry.path(), root() / fs::relative(entry.path(), Shipped));
        const fs::path target = root() / relative;
        // Both tests are needed because exists follows a link and is false when its target is
        // gone.
        if (fs::is_symlink(target) || fs::exists(target)) {
            // The scenes folder is a link; a scene being replaced needs a folder of its own.
            if (fs::is_symlink(target.parent_path())) {
                // Removes the link, not the shipped folder behind it. For scenes/MainMenu.json,
                // scenes then becomes a real folder with a link for each shipped scene, and only
                // the MainMenu link is replaced by the damaged text.
                fs::remove(target.parent_path());
                fs::create_directory(target.parent_path());
                for (const auto& entry : fs::directory_iterator(Shipped / relative.parent_path()))
                    fs::create_symlink(entry.path(), target.parent_path() / entry.path().filename());
            }
            // Without this, the write below would go through the link and overwrite the shipped
            // file.
            fs::remove(target);
        }
        WriteFile(target, content);
    }
    fs::path root() const { return scratch.path; }

private:
    // Holds the links and the damaged file, so an AssetsWith must outlive the game reading from
    // it. The tests declare it before the game for that reason: locals are destroyed in reverse
    // order.
    ScratchFolder scratch{"karvo-assets"};
};

// ---- language files ----

TEST(BadLanguageFiles, TheReaderTakesEveryCutFlipAndFillOfEveryShippedFile) {
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (const auto& entry : fs::directory_iterator(Shipped / "Resources" / "Languages")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = ReadFile(entry.path());
        game::TranslationTable whole;
        ASSERT_TRUE(game::ReadLanguageText(text, whole).empty());
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            game::TranslationTable table;
            game::ReadLanguageText(std::string_view(text).substr(0, cut), table);
            // A cut loses the entries after it and shortens at most the one it falls in.
            size_t changed = 0;
            // Counts entries that the whole file doesn't have in this form: a key cut short is
            // unknown, a value cut short differs. Cutting KEY=Easy after "Ea", for instance, gives
            // one changed entry. The lookup with at is reached only for keys that exist.
            for (const auto& [key, value] : table) changed += !whole.contains(key) || whole.at(key) != value;
            EXPECT_LE(changed, 1u) << "cut at " << cut;
        }
        // Flips one random bit each time. Nothing is expected of the result, as a flipped bit may
        // well leave a readable line; the reader only has to survive it.
        for (int n = 0; n < 500; ++n) {
            game::TranslationTable table;
            const size_t at = random() % text.size();
            game::ReadLanguageText(Flip(text, at, static_cast<unsigned char>(1u << (random() % 8))), table);
        }
        game::TranslationTable nuls;
        EXPECT_TRUE(game::ReadLanguageText(std::string(text.size(), '\0'), nuls).empty());
        EXPECT_TRUE(nuls.empty());
        game::TranslationTable twice;
        // The line break between the copies keeps the last line of the first from joining the
        // first line of the second. Each key of the file is then reported once, so a file of 100
        // keys gives 100 reports.
        const auto repeated = game::ReadLanguageText(text + "\n" + text, twice);
        EXPECT_EQ(repeated.size(), whole.size()) << "every key of the second copy is reported";
        EXPECT_EQ(twice, whole) << "the first text of each key is kept";
    }
}

struct LanguageCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string content;
    std::vector<std::string> mentions;  // in one error line each
};

std::vector<LanguageCase> LanguageCases() {
    const std::string english = ReadFile(Shipped / "Resources" / "Languages" / "en.txt");
    std::string broken = english;
    // Goes in right after the first equals sign, at the start of a value. It holds a lead byte
    // without its continuation, two bytes that UTF-8 doesn't use at all, and a three-byte
    // character that lacks its last byte.
    broken.insert(broken.find('=') + 1, "\xC3\x28 \xFF\xFE \xE2\x82");
    std::string huge = english;
    // One value of 5 MiB (5242880 characters) in an otherwise good file, so size is the only thing
    // to complain about.
    huge += "HUGE=" + std::string(5u << 20, 'x') + "\n";
    // CutInAKey ends after "LEVE", in the middle of LEVEL_EASY. Binary gives its length of 14
    // because the NULs inside would otherwise end the text early, and its literal is split so that
    // the E of ELF isn't read as another hex digit.
    return {
        {"Empty", "", {"There is no key with name"}},
        {"NulFilled", std::string(english.size(), '\0'), {"There is no key with name"}},
        {"CutInTheMiddle", english.substr(0, english.size() / 2), {"There is no key with name"}},
        {"CutInAKey", english.substr(0, english.find("LEVEL_EASY") + 4), {"There is no key with name"}},
        {"BrokenUtf8", broken, {"en.txt line 1", "UTF-8"}},
        {"RepeatedKeys", english + english, {"en.txt line", "appears again"}},
        {"Binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0=\0\xff\xfe", 14), {"There is no key with name"}},
        {"Huge", huge, {"en.txt is", "larger than"}},
    };
}

// Prints the name alone, as the content may be megabytes long. GoogleTest finds this function
// through the type's namespace, so the two must stay together.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class BadLanguageFileInTheGame : public ::testing::TestWithParam<LanguageCase> {};

// The menu and the game scene run on the damaged file as the player would meet it.
TEST_P(BadLanguageFileInTheGame, TheGameRunsAndTheLogSaysWhatIsWrong) {
    const LanguageCase& c = GetParam();
    AssetsWith assets("Resources/Languages/en.txt", c.content);
    engine::MemoryPreferenceStore store;
    HeadlessGame game(store, 3, assets.root());
    ASSERT_TRUE(game.Start("MainMenu")) << ErrorLines(game.log);
    game.engine->RunFrame();
    ASSERT_TRUE(game.driver->Execute("load MainScene").ok) << ErrorLines(game.log);
    for (const char* line : {"key left", "frames 30", "call GameManager.ShowShopCenter", "frames 5",
                             "call GameManager.PauseGame", "frames 5"})
        EXPECT_TRUE(game.driver->Execute(line).ok) << line;
    // Each text may be in a different error line: for BrokenUtf8 the place and the word UTF-8 are
    // looked up separately.
    for (const auto& text : c.mentions) EXPECT_TRUE(HasError(game.log, text)) << text << "\n" << ErrorLines(game.log);
}

INSTANTIATE_TEST_SUITE_P(Damaged, BadLanguageFileInTheGame, ::testing::ValuesIn(LanguageCases()),
                         [](const auto& tested) { return std::string(tested.param.name); });

// ---- scenes and templates ----

struct DataFile {
    const char* name;
    const char* relative;
    bool isTemplate;
    size_t everyOffsetUpTo;  // then a sample
};

// The two scenes are cut at every offset up to 2048 and then at random ones. The message template
// has no such limit and is cut at every offset.
const DataFile DataFiles[] = {
    {"MainMenu", "scenes/MainMenu.json", false, 2048},
    {"MainScene", "scenes/MainScene.json", false, 2048},
    {"Message", "Resources/Message.json", true, SIZE_MAX},
};

void PrintTo(const DataFile& f, std::ostream* out) { *out << f.relative; }

class BadSceneData : public ::testing::TestWithParam<DataFile> {
protected:
    // Build hands this registry to the scene builder, so the game's types must be in it before the
    // first build.
    BadSceneData() {
        game::RegisterAllTypes(registry);
    }

    // Parses and builds as the engine does; true when the data is accepted.
    bool Build(std::string_view bytes, std::vector<engine::LoadError>& errors) {
        // The damaged bytes are written under the shipped file's own name, because the tests look
        // for that name in the error messages.
        const fs::path file = scratch.path / fs::path(GetParam().relative).filename();
        WriteFile(file, bytes);
        engine::SceneBuilder builder(registry, file.string());
        std::vector<std::unique_ptr<engine::GameObject>> roots;
        bool ok = builder.BuildFile(file, roots);
        // A template must have exactly one root object. With none or several it is refused, and
        // the scene checks below are skipped.
        if (ok && GetParam().isTemplate && roots.size() != 1) ok = false;
        if (ok)
            for (const auto& check : game::GameSceneChecks()) check(roots, builder.errors);
        // Copied after the scene checks, which add to the same list. A scene that was built but
        // failed a check therefore has ok true and errors present, and counts as refused.
        errors = builder.errors;
        return ok && errors.empty();
    }

    engine::TypeRegistry registry;
    ScratchFolder scratch{"karvo-scene"};
};

TEST_P(BadSceneData, EveryCutIsRefusedWithTheFileAndThePlace) {
    const std::string text = ReadFile(Shipped / GetParam().relative);
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < text.size() && cut <= GetParam().everyOffsetUpTo; ++cut) cuts.push_back(cut);
    std::mt19937 random(5);
    // Sixty random cuts for a file longer than its limit. For the template the limit is SIZE_MAX,
    // so this loop doesn't run.
    for (int n = 0; n < 60 && GetParam().everyOffsetUpTo < text.size(); ++n) cuts.push_back(random() % text.size());
    // Cuts in the last line leave the document whole but for its closing brackets.
    for (size_t back = 1; back < 8 && back < text.size(); ++back) cuts.push_back(text.size() - back);
    for (size_t cut : cuts) {
        std::string rest(std::string_view(text).substr(0, cut));
        // For text that is all white space, find_last_not_of returns npos, and adding 1 wraps to
        // 0, which gives an empty view.
        auto trimmed = [](std::string_view s) { return s.substr(0, s.find_last_not_of(" \n\r\t") + 1); };
        // If the file ends in a line break, cutting that one byte leaves a complete document,
        // which the builder may rightly accept.
        if (trimmed(rest) == trimmed(text)) continue;  // only the white space after the end was cut
        std::vector<engine::LoadError> errors;
        ASSERT_FALSE(Build(rest, errors)) << "cut at " << cut << " was accepted";
        ASSERT_FALSE(errors.empty()) << "cut at " << cut;
        const std::string message = errors.front().ToString();
        EXPECT_NE(message.find(fs::path(GetParam().relative).filename().string()), std::string::npos) << message;
        // A cut at 0 leaves an empty file, where there is no line to point to.
        EXPECT_TRUE(message.find("line") != std::string::npos || cut == 0) << "cut at " << cut << ": " << message;
    }
}

// A changed byte may still be a valid document: then it must also run.
TEST_P(BadSceneData, ChangedBytesAreRefusedOrRun) {
    const std::string text = ReadFile(Shipped / GetParam().relative);
    std::mt19937 random(9);
    // The scenes get fewer changes than the template.
    const int flips = GetParam().isTemplate ? 400 : 80;
    int accepted = 0;
    for (int n = 0; n < flips; ++n) {
        const size_t at = random() % text.size();
        // Many changes stay valid JSON: flipping bit 1 of the digit 1 (0x31) gives 3 (0x33), a
        // different number in a sound document.
        const std::string changed = Flip(text, at, static_cast<unsigned char>(1u << (random() % 8)));
        std::vector<engine::LoadError> errors;
        // A refusal must come with at least one error, and each error must have a text.
        if (!Build(changed, errors)) {
            ASSERT_FALSE(errors.empty()) << "byte " << at;
            for (const auto& e : errors) EXPECT_FALSE(e.message.empty()) << "byte " << at;
            continue;
        }
        ++accepted;
        if (accepted > 12) continue;  // running is what costs; a dozen accepted changes per file run
        // The accepted file is loaded again by a whole game from a full set of assets, which goes
        // further than the build alone.
        AssetsWith assets(GetParam().relative, changed);
        engine::MemoryPreferenceStore store;
        HeadlessGame game(store, 4, assets.root());
        // A template isn't a scene and can't be started, so MainScene is started with the changed
        // template in place. A changed scene is started under its own name, the file name without
        // its extension.
        const std::string scene = GetParam().isTemplate ? "MainScene" : fs::path(GetParam().relative).stem().string();
        ASSERT_TRUE(game.Start(scene)) << "byte " << at << "\n" << ErrorLines(game.log);
        game::SSTools::ShowMessage(*game.engine, "hello", game::SSTools::Position::top, game::SSTools::Time::oneSecond);
        for (const char* line : {"key left", "frames 20", "touch began 270 480", "touch ended 270 480", "frames 5"})
            EXPECT_TRUE(game.driver->Execute(line).ok) << line;
    }
    // Shows how many changes took the running path; near zero, the test would be checking little
    // beyond refusals.
    std::cout << "[ changed   ] " << flips << " single-byte changes, " << accepted << " still valid\n";
}

struct Damage {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    std::string (*make)(const std::string& original);
    const char* mention;  // in the first error
};

// Each entry is built to break one rule. Huge, for example, puts 40 MiB of spaces before the last
// brace: still valid JSON, so only the size limit can refuse it.
const Damage Damages[] = {
    {"Empty", [](const std::string&) { return std::string(); }, "not valid JSON"},
    {"NulFilled", [](const std::string& s) { return std::string(s.size(), '\0'); }, "not valid JSON"},
    {"BrokenUtf8InAName",
     [](const std::string& s) {
         std::string out = s;
         // The 9 is the length of the searched text, which puts the bytes at the start of the
         // name's value. The search relies on a single space after the colon in the shipped files.
         out.insert(out.find("\"name\": \"") + 9, "\xC3\x28\xFF");
         return out;
     },
     "UTF-8"},
    {"RepeatedKey",
     [](const std::string& s) {
         std::string out = s;
         const size_t at = out.find("\"name\":");
         // The object now has two name keys.
         out.insert(at, "\"name\": \"Twice\", ");
         return out;
     },
     "appears twice"},
    {"DeeplyNested",
     [](const std::string&) {
         std::string out = "{\"objects\": [";
         // Each round opens an object and an array, so the JSON is 2 + 2 * 100 = 202 levels deep.
         // That stays under the general limit of 512, so the limit of 64 nested objects is the one
         // reported.
         for (int i = 0; i < 100; ++i) out += "{\"name\": \"n\", \"children\": [";
         for (int i = 0; i < 100; ++i) out += "]}";
         return out + "]}";
     },
     "objects are nested deeper than 64 levels"},
    {"NestedAMillionObjectsDeep",
     [](const std::string&) {
         std::string out = "{\"objects\": [";
         // A reader that calls itself for each level would run out of stack at this depth, so the
         // limit has to act while reading. The array case below does the same with brackets.
         for (int i = 0; i < 1000000; ++i) out += "{\"a\":";
         return out + "1" + std::string(1000000, '}') + "]}";
     },
     "nested deeper than 512 levels at /objects/0/a/a/a"},
    {"NestedAMillionArraysDeep",
     [](const std::string&) { return "{\"objects\": " + std::string(1000000, '[') + std::string(1000000, ']') + "}"; },
     "nested deeper than 512 levels at /objects/0/0/0"},
    {"NumberPastTheRangeOfADouble",
     [](const std::string& s) {
         std::string out = s;
         // A double ends near 1.8e308, so 1e400 is correct JSON syntax but has no finite value.
         out.insert(out.find("\"name\":"), "\"far\": 1e400, ");
         return out;
     },
     "number overflow parsing '1e400' at line"},
    {"Huge",
     [](const std::string& s) { return s.substr(0, s.rfind('}')) + std::string(40u << 20, ' ') + "}"; },
     "larger than"},
};

TEST_P(BadSceneData, EmptyNulsBrokenUtf8RepeatedKeysDepthAndSizeAreNamed) {
    const std::string text = ReadFile(Shipped / GetParam().relative);
    for (const auto& damage : Damages) {
        SCOPED_TRACE(damage.name);
        std::vector<engine::LoadError> errors;
        EXPECT_FALSE(Build(damage.make(text), errors));
        ASSERT_FALSE(errors.empty());
        // Only the first error is looked at, so the damage itself must be named before anything
        // that follows from it.
        const std::string message = errors.front().ToString();
        EXPECT_NE(message.find(damage.mention), std::string::npos) << message;
        EXPECT_NE(message.find(fs::path(GetParam().relative).filename().string()), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, BadSceneData, ::testing::ValuesIn(DataFiles),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace reliability
