// The score keeper's bookkeeping of score, high score and coins on the shipped game scene.
#include <limits>

#include "engine/ui/Animator.h"
#include "game/score/ScoreTextAnimation.h"
#include "game/score/ScoreTracker.h"
#include "tests/game/GameFixture.h"

namespace gametest {

namespace {
// Scene paths of the three top-bar numbers. The same strings serve both FindPath and the driver's
// text command.
const char* ScoreValue = "Canvas/TopBar/ScoreBox/Value";
const char* BestValue = "Canvas/TopBar/BestBox/Value";
const char* CoinsValue = "Canvas/TopBar/CoinsBox/Value";
// Only the fixed start of the log line; what follows the colon is left unchecked.
const char* ShopCoinError = "Error animating Shop Coin: ";

// Sets the stored purse and record, starts the game scene and then watches what the tracker does
// to prefs, labels, sounds, animation clips and the log. Sounds and LinesStartingWith both empty
// what they read, so each call reports only what happened since the one before.
class ScoreFixture : public GameFixture {
protected:
    game::ScoreTracker& Tracker() { return *game::ScoreTracker::Instance; }
    std::string Text(const std::string& path) { return Drive("text " + path)["text"].get<std::string>(); }
    std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        for (auto& e : engine->TakeSoundEvents()) out.push_back((e.play ? "play " : "stop ") + e.clip);
        return out;
    }
    // Gives an empty string for an animator on which no clip has been started, which is how the
    // tests assert that a label or coin stayed still.
    std::string Clip(const std::string& path) { return engine->FindPath(path)->GetComponent<engine::Animator>()->CurrentClip(); }
    // Lines of the log since the last call that start with `prefix`.
    int LinesStartingWith(const std::string& prefix) {
        int n = 0;
        // TakeLines empties the whole log, so lines with other prefixes are gone too after this
        // call.
        for (auto& l : log.TakeLines()) n += l.text.starts_with(prefix);
        return n;
    }
    void Start(int cash, int highScore) {
        // Both values go into prefs before the scene starts, because the tracker shows the stored
        // numbers from the start. The sounds and log lines of starting up are then thrown away.
        prefs.SetInt("Cash", cash);
        prefs.SetInt("HighScore", highScore);
        StartScene("MainScene");
        engine->TakeSoundEvents();
        log.TakeLines();
    }
};
}  // namespace

TEST_F(ScoreFixture, FirstStartStoresZerosAndStoredValuesShow) {
    StartScene("MainScene");
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(prefs.GetInt("HighScore", -1), 0);
    EXPECT_EQ(prefs.GetInt("Cash", -1), 0);
    for (auto* path : {ScoreValue, BestValue, CoinsValue}) EXPECT_EQ(Text(path), "0") << path;

    Start(37, 5120);
    EXPECT_EQ(Text(ScoreValue), "0");
    EXPECT_EQ(Text(CoinsValue), "37");
    EXPECT_EQ(Text(BestValue), "5120");
    EXPECT_EQ(Tracker().Score(), 0);
}

TEST_F(ScoreFixture, BeatingTheStoredHighScoreKeepsItAndEveryRiseAfterIsANewRecord) {
    Start(10, 110);
    // Sets the field directly, which skips everything Score(value) does: no coin, sound, label
    // change or save. The save count is taken after this, as the baseline.
    Tracker().score = 100;
    const int saves = prefs.saves;
    // 100 + 16 = 116 passes the stored 110, so the record follows the score. The purse goes from
    // 10 to 11: a change of score earns one coin, however many points it brings.
    Tracker().Score(Tracker().Score() + 16);
    EXPECT_EQ(Tracker().Score(), 116);
    EXPECT_EQ(prefs.GetInt("HighScore"), 116);
    EXPECT_EQ(Text(ScoreValue), "116");
    EXPECT_EQ(Text(BestValue), "116");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"stop merge_high", "play merge_high"}));
    EXPECT_EQ(Clip(BestValue), "Change");
    EXPECT_EQ(prefs.GetInt("Cash"), 11);
    EXPECT_EQ(Text(CoinsValue), "11");
    EXPECT_EQ(prefs.saves, saves + 1) << "the coin and the score are written to storage in one save";

    // 116 + 4 = 120 is measured against the record just stored, 116, so the record sound plays
    // again and the purse reaches 12.
    Tracker().Score(Tracker().Score() + 4);
    EXPECT_EQ(prefs.GetInt("HighScore"), 120);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"stop merge_high", "play merge_high"}));
    EXPECT_EQ(prefs.GetInt("Cash"), 12);
}

TEST_F(ScoreFixture, AScoreThatOnlyEqualsTheRecordPlaysTheOrdinaryMerge) {
    Start(0, 120);
    Tracker().score = 100;
    // The score reaches 120 with 120 stored. Only a strictly greater score counts as a record, but
    // the coin is earned all the same.
    Tracker().Score(120);
    EXPECT_EQ(prefs.GetInt("HighScore"), 120);
    EXPECT_EQ(Text(BestValue), "120");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"stop merge", "play merge"}));
    EXPECT_EQ(Clip(BestValue), "") << "the best-score label stays still";
    EXPECT_EQ(prefs.GetInt("Cash"), 1);
}

TEST_F(ScoreFixture, PayingTakesExactlyThePriceOrRefusesWithAMessage) {
    struct Case {
        int purse, price;
        bool paid;
        int left;
    };
    // Covers the exact price (100 - 100 = 0), one coin short (99 stays 99), change left over (500
    // - 200 = 300) and a price of zero, which an empty purse can pay.
    for (const Case c : {Case{100, 100, true, 0}, Case{99, 100, false, 99}, Case{500, 200, true, 300}, Case{0, 0, true, 0}}) {
        Start(c.purse, 0);
        const int saves = prefs.saves;
        EXPECT_EQ(Tracker().SubtractCash(c.price), c.paid) << c.purse << " - " << c.price;
        EXPECT_EQ(prefs.GetInt("Cash"), c.left) << c.purse << " - " << c.price;
        EXPECT_EQ(Text(CoinsValue), std::to_string(c.left));
        // A payment writes storage once; a refusal doesn't write at all.
        EXPECT_EQ(prefs.saves, saves + (c.paid ? 1 : 0));
        // Braces around one value make a JSON array of one element, matching the driver's list of
        // messages.
        EXPECT_EQ(Drive("messages")["messages"], c.paid ? nlohmann::json::array() : nlohmann::json{"Not enough coins"});
        EXPECT_EQ(Sounds(), std::vector<std::string>{}) << "paying is silent";
        EXPECT_EQ(Clip("Canvas/TopBar/CoinsBox/Coin"), "") << "and still";
    }
    // A bought tile: pay, then the tile's number joins the score and earns its coin.
    Start(500, 1000);
    ASSERT_TRUE(Tracker().SubtractCash(200));
    Tracker().Score(Tracker().Score() + 64);
    // 500 - 200 = 300, and the one coin for the score change makes 301.
    EXPECT_EQ(prefs.GetInt("Cash"), 301);
}

TEST_F(ScoreFixture, CoinsAnimateTheShopCoinOnlyWhileTheShopIsOpen) {
    Start(5, 0);
    Tracker().AddCash(3);
    EXPECT_EQ(prefs.GetInt("Cash"), 8);
    EXPECT_EQ(Clip("Canvas/TopBar/CoinsBox/Coin"), "CashChange");
    // With the shop closed its coin can't be animated. That is logged once, and the three coins
    // are added regardless.
    EXPECT_EQ(LinesStartingWith(ShopCoinError), 1);

    engine->FindPath("ShopCenterPanel")->SetActive(true);
    Tracker().AddCash(1);
    EXPECT_EQ(Clip("ShopCenterPanel/Card/Purse/Coin"), "CashChange");
    // The call above emptied the log, so this counts only the lines of the second AddCash.
    EXPECT_EQ(LinesStartingWith(ShopCoinError), 0);
    EXPECT_EQ(prefs.GetInt("Cash"), 9);
}

TEST_F(ScoreFixture, AnimateRestartsARunningAnimation) {
    Start(0, 1000);
    auto* animator = engine->FindPath(ScoreValue)->GetComponent<engine::Animator>();
    engine->FindObjectOfType<game::ScoreTextAnimation>()->animate();
    // Far enough into the clip for the scale to have left 1, so the restart below is visible as a
    // jump back.
    Frames(6);
    const float midway = engine->FindPath(ScoreValue)->Visual.scale;
    EXPECT_GT(midway, 1.0f);
    engine->FindObjectOfType<game::ScoreTextAnimation>()->animate();
    EXPECT_EQ(animator->CurrentClip(), "Change");
    // No frame runs between animate and this check, so the restart itself must apply the first
    // frame's scale.
    EXPECT_FLOAT_EQ(engine->FindPath(ScoreValue)->Visual.scale, 1.0f) << "back to the clip's first frame";
    Frames(30);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_FLOAT_EQ(engine->FindPath(ScoreValue)->Visual.scale, 1.0f);
}

TEST_F(ScoreFixture, APurseAtTheLimitStaysThereInsteadOfWrappingAround) {
    Start(std::numeric_limits<std::int32_t>::max(), 0);
    // One more than the 32-bit maximum would overflow; the sum is held at the limit and stored.
    // The two checks below cover the lower limit and an ordinary sum, which must stay exact.
    Tracker().AddCash(1);
    EXPECT_EQ(prefs.GetInt("Cash"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(game::SaturatingAdd(std::numeric_limits<std::int32_t>::min(), -5), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(game::SaturatingAdd(7, -7), 0);
}

}  // namespace gametest
