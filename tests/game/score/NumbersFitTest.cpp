// Every number on screen shows whole: at its widest value each number label of the shipped scenes
// fits its box, laid out with the shipped font as the window draws it.
#include <filesystem>

#include "engine/backends/sdl/SdlFonts.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Label.h"
#include "tests/game/GameFixture.h"

namespace gametest {

namespace {

class NumbersFit : public GameFixture {
protected:
    engine::SdlFonts fonts{std::filesystem::path(KARVO_ASSETS_DIR) / "fonts", log};

    // Lays the drawn text out as the window does; false when it had to be cut.
    bool DrawnWhole(const std::string& text, std::string& why) {
        for (auto& c : backend.lastDrawn.commands) {
            auto* t = std::get_if<engine::DrawText>(&c);
            if (!t || t->text != text) continue;
            const engine::TextBox box{t->rect.width, t->rect.height, t->fontSize, t->minFontSize, t->bestFit, t->wrap};
            const auto block = engine::FitText(engine::ParseMarkup(t->text, t->rich, t->bold, t->italic), box, fonts);
            why = "drawn at " + std::to_string(block.size) + " px in a box " + std::to_string(t->rect.width) + " wide";
            return block.fits;
        }
        why = "not drawn";
        return false;
    }
};

}  // namespace

TEST_F(NumbersFit, TheLargestNumbersShowWholeInEveryBox) {
    struct Case {
        const char* scene;
        const char* label;
        const char* widest;
        const char* opens;  // a panel to show first, or nothing
    };
    const Case cases[] = {
        {"MainScene", "Canvas/TopBar/ScoreBox/Value", "2147483647", nullptr},
        {"MainScene", "Canvas/TopBar/BestBox/Value", "2147483647", nullptr},
        {"MainScene", "Canvas/TopBar/CoinsBox/Value", "2147483647", nullptr},
        {"MainScene", "ShopCenterPanel/Card/Purse/Value", "2147483647", "ShopCenterPanel"},
        {"MainScene", "GameOverPanel/Card/GameOverScoreText", "2147483647", "GameOverPanel"},
        {"MainScene", "GameOverPanel/Card/WonCashObj/Amount", "+64424509", "GameOverPanel"},
        {"MainMenu", "Canvas/HighScoreHUD/Value", "2147483647", "Canvas/HighScoreHUD"},
    };
    ASSERT_TRUE(fonts.HasFonts());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StartScene(c.scene);
        if (c.opens) engine->FindPath(c.opens)->SetActive(true);
        if (std::string(c.label).find("WonCashObj") != std::string::npos) engine->FindPath("GameOverPanel/Card/WonCashObj")->SetActive(true);
        auto* label = engine->FindPath(c.label)->GetComponent<engine::Label>();
        ASSERT_NE(label, nullptr);
        label->SetText(c.widest);
        Frames(2);
        std::string why;
        EXPECT_TRUE(DrawnWhole(c.widest, why)) << why;
    }
}

}  // namespace gametest
