/*
 * Steps the stored difficulty between three goal tiles and shows its name. An arrow press reads
 * the level through StoredLevel, which repairs a bad value first, lets a pure step function choose
 * the next one, and hands the result to Apply, which stores it, relabels and plays a sound. The
 * preference is the only record of the current level; the component keeps no copy.
 */
#include "game/menu/LevelSelector.h"

#include "engine/runtime/Engine.h"
#include "engine/ui/Label.h"
#include "game/sound/AudioManager.h"
#include "game/text/GameMultiLang.h"

namespace game {

LevelStep LevelAfterLeftArrow(std::int32_t stored, const std::array<std::int32_t, 3>& levels) {
    if (stored == levels[0]) return {stored, false};
    if (stored == levels[1]) return {levels[0], true};
    // Hard and any unknown value both end here: 4096 steps down to 2048, and so would 7.
    return {levels[1], true};
}

LevelStep LevelAfterRightArrow(std::int32_t stored, const std::array<std::int32_t, 3>& levels) {
    if (stored == levels[0]) return {levels[1], true};
    if (stored == levels[1]) return {levels[2], true};
    // Hard needs its own case here, or the fallback below would turn a press at the upper end into
    // a step back to normal.
    if (stored == levels[2]) return {stored, false};
    return {levels[1], true};
}

const char* LevelNameKey(std::int32_t level, const std::array<std::int32_t, 3>& levels) {
    if (level == levels[0]) return "LEVEL_EASY";
    if (level == levels[1]) return "LEVEL_NORMAL";
    if (level == levels[2]) return "LEVEL_HARD";
    return nullptr;
}

std::int32_t StoredLevel(engine::Engine& engine) {
    engine::PreferenceStore& prefs = engine.Prefs();
    const std::int32_t level = prefs.GetInt("DifficultLevel", 0);
    if (LevelNameKey(level, GoalLevels)) return level;
    // A missing key also reads as 0, which is no goal; only a value that was really there is
    // reported.
    if (prefs.HasKey("DifficultLevel"))
        engine.GetLog().Error("the stored DifficultLevel is none of 1024, 2048 and 4096: playing normal (2048)");
    prefs.SetInt("DifficultLevel", GoalLevels[1]);
    return GoalLevels[1];
}

void LevelSelector::Awake() {
    Instance = this;
}

void LevelSelector::Start() {
    const std::int32_t level = StoredLevel(engine());
    if (!levelText) return;
    if (const char* key = LevelNameKey(level, Levels))
        levelText->SetText(GameMultiLang::GetTraduction(key));
    if (LevelTitle) LevelTitle->SetText(GameMultiLang::GetTraduction("LEVEL_TITLE"));
}

void LevelSelector::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void LevelSelector::Apply(LevelStep step) {
    // Written to storage with the main menu's next save, not here.
    if (step.changed) {
        engine().Prefs().SetInt("DifficultLevel", step.level);
        // The key can't be null: a changed step always carries one of Levels.
        if (levelText) levelText->SetText(GameMultiLang::GetTraduction(LevelNameKey(step.level, Levels)));
        if (AudioManager::Instance) AudioManager::Instance->PlaySound("swipe");
    }
    engine().GetLog().Info("DifficultLevel: " + std::to_string(engine().Prefs().GetInt("DifficultLevel", 0)));
}

void LevelSelector::OnLeftArrowClick() {
    Apply(LevelAfterLeftArrow(StoredLevel(engine()), Levels));
}

void LevelSelector::OnRightArrowClick() {
    Apply(LevelAfterRightArrow(StoredLevel(engine()), Levels));
}

}  // namespace game
