#pragma once
// The score keeper of the game scene: the score of the current game (0 when a new game loads; a
// continued game's comes back with the board, which keeps it), the high score "HighScore" and the coin purse "Cash" in the preference store, and the
// three labels that show them. It publishes itself in Instance when created. The purse has no
// copy in memory: every read goes to the store, and every change is written to storage before
// the call returns. The label animations are looked up in the scene at each use.
#include <cstdint>

#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Label.h"

namespace game {

// total + amount, held to the range a stored integer can take: coins, the score and a merged tile.
std::int32_t SaturatingAdd(std::int32_t total, std::int64_t amount);

class ScoreTracker : public engine::Component {
public:
    static inline ScoreTracker* Instance = nullptr;
    std::int32_t score = 0;
    engine::Label* ScoreText = nullptr;
    engine::Label* CashText = nullptr;
    engine::Label* HighScoreText = nullptr;

    void Awake() override;
    void OnDestroy() override;

    std::int32_t Score() const { return score; }
    // Shows the score, keeps the high score, sounds "merge" or "merge_high" and adds one coin.
    void Score(std::int32_t v);
    // A continued game's score, shown as it was: no sound, no coin, no new high score.
    void ShowKeptScore(std::int32_t v);
    void AddCash(int amount);
    // Pays from the purse; false, with a message to the player, when it holds too few coins.
    bool SubtractCash(int amount);
    int GetTotalCash() const;

    static void Describe(engine::TypeBuilder<ScoreTracker>& t) {
        t.Field("ScoreText", &ScoreTracker::ScoreText)
            .Field("CashText", &ScoreTracker::CashText)
            .Field("HighScoreText", &ScoreTracker::HighScoreText);
    }

private:
    void Show(engine::Label* label, std::int64_t value);

    // Read at every merge.
    engine::PrefKey highScoreKey{"HighScore"};
    engine::PrefKey cashKey{"Cash"};
};

}  // namespace game
