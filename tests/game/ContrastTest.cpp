// Every text of both scenes, panels, dialogs, lists and messages open, against what is drawn
// behind it: a contrast ratio of at least 4.5:1 (WCAG's level AA for text), tiles of every number
// included.
#include <cmath>
#include <sstream>

#include "tests/game/board/BoardTestSupport.h"

namespace gametest {

namespace {

// Makes an sRGB channel from 0 to 1 linear, as WCAG's relative luminance needs: a plain division
// near black and a power curve above it, so 0.5 gives about 0.21.
double Channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(const engine::Color& c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}
// The result has alpha 1, and the colour below is taken as opaque whatever its own alpha, so
// layers can be folded from back to front. White at alpha 0.5 over black gives 0.5 in each
// channel.
engine::Color Over(const engine::Color& top, const engine::Color& below) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), 1};
}
// The lighter colour goes on top, so the order of the arguments doesn't matter. The 0.05 keeps
// black from dividing by zero: black and white give 1.05 / 0.05 = 21.
double Ratio(const engine::Color& a, const engine::Color& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class Contrast : public GameFixture {
protected:
    std::vector<std::string> failures;
    int checked = 0;

    // Each text of the last frame against the rectangles drawn before it under its middle.
    void CheckScreen(const std::string& what) {
        const auto& list = engine->LastDrawList();
        for (size_t i = 0; i < list.commands.size(); ++i) {
            const auto* t = std::get_if<engine::DrawText>(&list.commands[i]);
            if (!t || t->text.empty() || t->color.a < 0.05f) continue;
            const engine::Vec2 middle = t->rect.Center();
            engine::Color behind = list.clear;
            // The commands are taken in drawing order, so only those before the text can lie
            // behind it; each rectangle holding the text's middle is blended over the result so
            // far.
            for (size_t k = 0; k < i; ++k)
                if (const auto* r = std::get_if<engine::DrawRect>(&list.commands[k])) {
                    const engine::Rect& b = r->rect;
                    if (middle.x >= b.x && middle.x <= b.x + b.width && middle.y >= b.y && middle.y <= b.y + b.height)
                        behind = Over(r->color, behind);
                }
            // Translucent text is judged by the colour seen once it is blended with its
            // background, not by its own.
            const double ratio = Ratio(Over(t->color, behind), behind);
            ++checked;
            if (getenv("KARVO_SHOW_CONTRAST")) std::printf("%.2f %s %s\n", ratio, what.c_str(), t->text.c_str());
            // The unrounded ratio decides: 4.496 fails, though the message shows it as 4.5:1.
            if (ratio < 4.5) {
                std::ostringstream line;
                line << what << ": \"" << t->text << "\" " << t->color.ToHex() << " on " << behind.ToHex() << " is "
                     << std::round(ratio * 100) / 100 << ":1";
                failures.push_back(line.str());
            }
        }
    }
    // A refused command ends only this helper, not the test, so later steps still run. The frames
    // let the screen be drawn again before CheckScreen reads the last draw list.
    void Do(const std::string& line) {
        const auto answer = Drive(line);
        ASSERT_TRUE(answer["ok"].get<bool>()) << line << ": " << answer.dump();
        Frames(40);
    }
    // Has to come last in a test, since until then low ratios are only recorded. The count keeps
    // screens that drew next to nothing from passing.
    void Report() {
        std::string all;
        for (const auto& f : failures) all += f + "\n";
        EXPECT_TRUE(failures.empty()) << all;
        EXPECT_GT(checked, 20) << "the screens drew their texts";
    }
};

}  // namespace

TEST_F(Contrast, EveryTextOfTheMenuReadsAgainstWhatIsBehindIt) {
    prefs.SetInt("HighScore", 1234);
    StartScene("MainMenu");
    Frames(40);
    CheckScreen("menu");
    Do("call MainMenu.ShowSettings");
    CheckScreen("menu settings");
    Do("click Canvas/SettingsPanel/Options/LanguageRow/Dropdown");
    CheckScreen("menu language list");
    Do("click Canvas/SettingsPanel/Options/LanguageRow/Dropdown");
    Do("call MainMenu.HideSettings");
    Do("call SocialShare.ShowRateUsDialog");
    CheckScreen("rate dialog");
    Report();
}

TEST_F(Contrast, EveryTextOfTheGameScreenItsPanelsAndItsTilesReadsAgainstWhatIsBehindIt) {
    prefs.SetInt("DifficultLevel", 2048);
    prefs.SetInt("Cash", 50);
    StartScene("MainScene");
    Frames(2);
    // Every tile's number, from 2 to 4096 and beyond.
    Do("setboard 2 4 8 16 32 64 128 256 512 1024 2048 4096 8192 16384 32768 65536 0 0 0 0 0 0 0 0 0");
    CheckScreen("board");
    Do("call GameManager.ShowShopCenter");
    CheckScreen("shop");
    Do("click ShopCenterPanel/Card/Items/TileNormal64");
    CheckScreen("buy dialog");
    Do("click ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton");
    CheckScreen("not enough coins");
    Do("call GameManager.HideShopCenter");
    for (const char* panel : {"Inventory", "AlertRestartGame", "AlertGoToMainMenu"}) {
        Do(std::string("call GameManager.Show") + panel);
        CheckScreen(panel);
        Do(std::string("call GameManager.Hide") + panel);
    }
    Do("click Canvas/ButtonRow/SettingsButton");
    CheckScreen("game settings");
    Do("click SettingsPanel/Card/CloseButton");
    // The left move merges the two 1024s into 2048, the DifficultLevel set before the scene
    // started, so the next check sees the won screen.
    Do("setboard 1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    Do("key left");
    Frames(200);
    CheckScreen("won");
    Report();
}

}  // namespace gametest
