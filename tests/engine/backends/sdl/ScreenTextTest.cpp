// The shipped screens' texts as the window draws them, in every language, at the size of a small
// phone: where lines break, how small text gets, and whether the same screen is drawn the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/engine/backends/sdl/SdlTestSupport.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "engine/backends/sdl/SdlPainter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Label.h"
#include "game/GameTypes.h"
#include "game/text/GameMultiLang.h"

namespace engine {
namespace {

const std::filesystem::path Assets = KARVO_ASSETS_DIR;

std::vector<std::string> Languages() {
    std::vector<std::string> codes;
    for (auto& entry : std::filesystem::directory_iterator(Assets / "Resources" / "Languages"))
        codes.push_back(entry.path().stem().string());
    std::sort(codes.begin(), codes.end());
    return codes;
}

// A shipped scene in a language, on the window backend.
struct Screen {
    Screen(const std::string& language, const std::string& scene, int width = 360, int height = 640)
        : game(width, height, {}) {
        if (!game.backend) return;
        // Frames follow each other at once, as under the driver: no wait for input.
        game.backend->SetFixedStep(1.0 / 60);
        game::RegisterGameTypes(game.registry);
        game.prefs.SetString("_language", language);
        loaded = game.engine->LoadSceneNow(scene);
        if (loaded) game.Frames(2);
    }
    // Every object shown, every drop-down open: each text the scene can show is in the frame.
    void ShowEverything() {
        std::function<void(GameObject&)> show = [&](GameObject& o) {
            o.SetActive(true);
            for (auto& c : o.Components())
                if (auto* d = dynamic_cast<Dropdown*>(c.get())) d->expanded = true;
            for (auto& child : o.Children()) show(*child);
        };
        for (auto* root : game.engine->Roots()) show(*root);
        game.Frames(2);
    }
    // The object whose label shows a text, for the messages.
    std::string PathOf(const std::string& text) const {
        std::string found;
        std::function<void(const GameObject&)> visit = [&](const GameObject& o) {
            for (auto& c : o.Components())
                if (auto* l = dynamic_cast<const Label*>(c.get()); l && l->text == text && found.empty()) found = o.Path();
            for (auto& child : o.Children()) visit(*child);
        };
        for (auto* root : game.engine->Roots()) visit(*root);
        return found.empty() ? "a drop-down row" : found;
    }
    std::vector<DrawText> Texts() const {
        std::vector<DrawText> texts;
        for (auto& command : game.engine->LastDrawList().commands)
            if (auto* t = std::get_if<DrawText>(&command)) texts.push_back(*t);
        return texts;
    }
    // The text's block as the window lays it out.
    TextBlock Laid(const DrawText& t) {
        const TextBox box{std::round(t.rect.width), std::round(t.rect.height), t.fontSize, t.minFontSize, t.bestFit, t.wrap, t.language};
        return FitText(ParseMarkup(t.text, t.rich, t.bold, t.italic), box, fonts);
    }

    sdltest::Game game;
    Log fontLog;
    SdlFonts fonts{Assets / "fonts", fontLog};
    bool loaded = false;
};

std::vector<std::string> LineTexts(const TextBlock& block) {
    std::vector<std::string> lines;
    for (auto& line : block.lines) {
        std::string text;
        for (auto& run : line.runs) text += run.text;
        lines.push_back(text);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += (out.empty() ? "" : "|") + l;
    return out;
}

TEST(ScreenText, NoTextOfAnyScreenInAnyLanguageIsDrawnBelowAReadableSizeOrCut) {
    const int readable = static_cast<int>(Engine::ReadableTextPoints);
    for (const std::string& language : Languages())
        for (const char* scene : {"MainMenu", "MainScene"}) {
            Screen screen(language, scene);
            ASSERT_TRUE(screen.game.backend) << screen.game.error;
            ASSERT_TRUE(screen.loaded) << scene;
            screen.ShowEverything();
            for (const DrawText& t : screen.Texts()) {
                const TextBlock block = screen.Laid(t);
                const std::string where = language + " " + scene + " " + screen.PathOf(t.text) + ": \"" + t.text + "\"";
                EXPECT_GE(block.size, readable) << where;
                EXPECT_TRUE(block.fits) << where << " at " << block.size << " px in " << t.rect.width << "x" << t.rect.height;
            }
        }
}

// Arabic letters are joined by their face's shaping: the game screen in Arabic comes out the same
// pixels whether drawn again and again or from a fresh start, never as letters on their own.
TEST(ScreenText, TheArabicGameScreenIsDrawnTheSameEveryTime) {
    std::vector<std::uint8_t> first;
    for (int start = 0; start < 4; ++start) {
        Screen screen("ar", "MainScene");
        ASSERT_TRUE(screen.loaded);
        screen.game.Frames(30);  // the tiles have appeared
        std::vector<std::uint8_t> pixels;
        int w = 0, h = 0;
        std::string error;
        for (int again = 0; again < 10; ++again) {
            // The whole screen painted anew; each fresh start builds its texts anew.
            screen.game.backend->Painter().Paint(screen.game.engine->LastDrawList());
            ASSERT_TRUE(screen.game.backend->ReadScreen(pixels, w, h, error)) << error;
            if (first.empty()) first = pixels;
            ASSERT_EQ(pixels, first) << "start " << start << ", drawing " << again;
        }
    }
    // The difficulty line and the tip are joined: each shaped whole, narrower than its letters apart.
    Screen screen("ar", "MainScene");
    for (const char* key : {"LEVEL_TITLE", "TIP_2048"}) {
        const std::string text = game::GameMultiLang::GetTraduction(key);
        int apart = 0;
        for (size_t i = 0; i < text.size();) {
            size_t j = i + 1;
            while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
            apart += screen.fonts.Width(FontFace::Regular, 30, text.substr(i, j - i), "ar");
            i = j;
        }
        EXPECT_LT(screen.fonts.Width(FontFace::Regular, 30, text, "ar"), apart) << key;
    }
}

// Where the lines of a Japanese text break, as laid out in its own box on the 360x640 screen: at
// most between words, never inside one, and never a lone particle and question mark.
TEST(ScreenText, JapaneseLinesBreakBetweenWordsNeverInsideOne) {
    struct Case {
        const char* scene;
        const char* key;
        std::vector<std::string> whole;  // each stays on one line
    };
    const Case cases[] = {
        {"MainScene", "GAME_NEW_GAME", {"新しい", "ゲーム"}},                    // the new game buttons
        {"MainScene", "ALERT_MENU_TEXT", {"戻りますか？", "失われます。"}},      // leave for the menu?
        {"MainMenu", "RATE_TEXT", {"ありがとうございます！", "うれしいです。"}},  // the rate prompt
    };
    for (const Case& c : cases) {
        Screen screen("ja", c.scene);
        ASSERT_TRUE(screen.loaded) << c.scene;
        screen.ShowEverything();
        const std::string text = game::GameMultiLang::GetTraduction(c.key);
        int drawn = 0;
        for (const DrawText& t : screen.Texts()) {
            if (t.text != text) continue;
            ++drawn;
            const auto lines = LineTexts(screen.Laid(t));
            ASSERT_FALSE(lines.empty()) << c.key;
            for (const std::string& word : c.whole) {
                bool onOneLine = false;
                for (auto& line : lines) onOneLine |= line.find(word) != std::string::npos;
                EXPECT_TRUE(onOneLine) << c.key << " broke \"" << word << "\": " << Joined(lines);
            }
        }
        EXPECT_GE(drawn, 1) << c.key;
    }
}

}  // namespace
}  // namespace engine
