/*
 * Keeps the running score, the stored best score and the coin purse in step with their labels. A
 * new score enters through Score(v), which compares it with the stored best, picks one of two
 * sounds and earns a coin through AddCash; payments go through SubtractCash. Both purse methods
 * write the store first and then refresh the label from what GetTotalCash reads back. Missing
 * labels and animations are tolerated, so the numbers stay right without them.
 */
#include "game/score/ScoreTracker.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/runtime/Engine.h"
#include "game/messages/SSTools.h"
#include "game/score/CashTextAnimation.h"
#include "game/score/CashTextAnimationShop.h"
#include "game/score/HighScoreTextAnimation.h"
#include "game/sound/AudioManager.h"
#include "game/text/GameMultiLang.h"

namespace game {

std::int32_t SaturatingAdd(std::int32_t total, std::int64_t amount) {
    // Added in 64 bits so the clamp sees the true sum: 2147483647 + 1 gives 2147483648, which is
    // held to 2147483647 instead of wrapping negative.
    const std::int64_t sum = static_cast<std::int64_t>(total) + amount;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void ScoreTracker::Awake() {
    Instance = this;
    engine::PreferenceStore& prefs = engine().Prefs();
    // Just a missing key is set to 0; values from earlier runs stay.
    if (!prefs.HasKey("HighScore")) prefs.SetInt("HighScore", 0);
    if (!prefs.HasKey("Cash")) prefs.SetInt("Cash", 0);
    Show(ScoreText, 0);
    Show(CashText, GetTotalCash());
    Show(HighScoreText, prefs.GetInt("HighScore", 0));
}

void ScoreTracker::OnDestroy() {
    // If another tracker has already taken Instance, this one must not clear it.
    if (Instance == this) Instance = nullptr;
}

void ScoreTracker::Show(engine::Label* label, std::int64_t value) {
    if (label) label->SetText(std::to_string(value));
}

void ScoreTracker::Score(std::int32_t v) {
    // The best score and the coin go to storage together.
    engine::SaveBatch oneWrite(engine().Prefs());
    score = v;
    Show(ScoreText, score);
    engine::PreferenceStore& prefs = engine().Prefs();
    AudioManager* audio = engine().FindObjectOfType<AudioManager>();
    // Against the stored value, so every rise after the record was broken is a new record again.
    if (score > highScoreKey.GetInt(prefs, 0)) {
        // A score equal to the best doesn't count: with 500 stored, 500 sounds "merge" and 504
        // comes here.
        if (auto* animation = engine().FindObjectOfType<HighScoreTextAnimation>()) animation->animate();
        else engine().GetLog().Error("no active HighScoreTextAnimation in the scene: the best score doesn't animate");
        if (audio) {
            audio->StopSound("merge_high");
            audio->PlaySound("merge_high");
        }
        prefs.SetInt("HighScore", score);
        Show(HighScoreText, score);
    } else if (audio) {
        audio->StopSound("merge");
        audio->PlaySound("merge");
    }
    // AddCash saves by itself; the batch opened above joins that write with the best score's.
    AddCash(1);
    prefs.Save();
}

void ScoreTracker::ShowKeptScore(std::int32_t v) {
    score = v;
    Show(ScoreText, score);
}

void ScoreTracker::AddCash(int amount) {
    engine::PreferenceStore& prefs = engine().Prefs();
    prefs.SetInt("Cash", SaturatingAdd(GetTotalCash(), amount));
    Show(CashText, GetTotalCash());
    if (auto* animation = engine().FindObjectOfType<CashTextAnimation>()) animation->animate();
    else engine().GetLog().Error("no active CashTextAnimation in the scene: the coins don't animate");
    // The shop's coin is there only while the shop is open.
    if (auto* shop = engine().FindObjectOfType<CashTextAnimationShop>()) shop->animate();
    else engine().GetLog().Info("Error animating Shop Coin: no active CashTextAnimationShop in the scene");
    prefs.Save();
}

bool ScoreTracker::SubtractCash(int amount) {
    const int total = GetTotalCash();
    // A purse holding exactly the price is enough: 100 coins pay 100 and leave 0. A refusal writes
    // nothing.
    if (total < amount) {
        SSTools::ShowMessage(engine(), GameMultiLang::GetTraduction("NOT_ENOUGH_COINS"), SSTools::Position::bottom,
                             SSTools::Time::threeSecond);
        return false;
    }
    engine::PreferenceStore& prefs = engine().Prefs();
    // Widened before the minus sign, because the lowest 32-bit integer has no positive counterpart
    // in 32 bits.
    prefs.SetInt("Cash", SaturatingAdd(total, -static_cast<std::int64_t>(amount)));
    Show(CashText, GetTotalCash());
    prefs.Save();
    return true;
}

int ScoreTracker::GetTotalCash() const {
    return cashKey.GetInt(engine().Prefs(), 0);
}

}  // namespace game
