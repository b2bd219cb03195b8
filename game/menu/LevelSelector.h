#pragma once
// The difficulty selector: owns the three goals and the stored level "DifficultLevel" (the goal
// tile itself), which only it writes, but for a continued game putting back the level it was
// played at. Each scene holds one and it publishes itself in Instance when created; before its
// first frame it makes sure the level is stored. In the main menu it shows the level's name and
// title and steps the level with its two arrows; the game scene's selector has no level label and
// only provides the goals.
#include <array>
#include <cstdint>

#include "engine/ui/Label.h"

namespace engine {
class Engine;
}

namespace game {

// Easy, normal, hard: the goal tiles, fixed here, not scene data.
inline constexpr std::array<std::int32_t, 3> GoalLevels{1024, 2048, 4096};

// The stored level. A missing value, or one that is none of the goals (a hand-edited or damaged
// file), reads as normal and normal is stored in its place, so it is logged only once.
std::int32_t StoredLevel(engine::Engine& engine);

// The level an arrow leads to from a stored value, and whether it changes anything (a press past
// either end doesn't). Any value that is no goal leads to normal.
struct LevelStep {
    std::int32_t level;
    bool changed;
};
LevelStep LevelAfterLeftArrow(std::int32_t stored, const std::array<std::int32_t, 3>& levels);
LevelStep LevelAfterRightArrow(std::int32_t stored, const std::array<std::int32_t, 3>& levels);
// The translation key of a level's name, or nullptr for a value that is no goal.
const char* LevelNameKey(std::int32_t level, const std::array<std::int32_t, 3>& levels);

class LevelSelector : public engine::Component {
public:
    static inline LevelSelector* Instance = nullptr;
    engine::Label* levelText = nullptr;
    engine::Label* LevelTitle = nullptr;
    std::array<std::int32_t, 3> Levels = GoalLevels;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    std::int32_t Easy() const { return Levels[0]; }
    std::int32_t Normal() const { return Levels[1]; }
    std::int32_t Hard() const { return Levels[2]; }

    void OnLeftArrowClick();
    void OnRightArrowClick();

    static void Describe(engine::TypeBuilder<LevelSelector>& t) {
        t.Field("levelText", &LevelSelector::levelText)
            .Field("LevelTitle", &LevelSelector::LevelTitle)
            .Handler("OnLeftArrowClick", &LevelSelector::OnLeftArrowClick)
            .Handler("OnRightArrowClick", &LevelSelector::OnRightArrowClick);
    }

private:
    void Apply(LevelStep step);
};

}  // namespace game
