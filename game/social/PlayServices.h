#pragma once
// The game's side of the platform's game services (sign-in, the leaderboard, the achievement and
// the service's own screens of them). The first one made lives on across scene loads from its
// first frame and sets the service up then; it sits on a root object of its own. A copy that a
// later load of its scene brings neither takes Instance nor sets anything up: it only serves the
// controls of its scene, which are bound to it, and goes with the scene. Whether the player is
// signed in is the service's to say, asked at every call. Scene controls call it, and the board
// reports each game's end; before sign-in the screens' buttons say that signing in comes first.
// A service without screens of its own (the score server) answers the leaderboard and the
// achievement as data: the scene's leaderboard panel shows them, the player's own row marked.
#include <memory>
#include <string>

#include "engine/core/TypeRegistry.h"

namespace platform {
struct LeaderboardPage;
}

namespace game {

class PlayServices : public engine::Component {
public:
    static inline PlayServices* Instance = nullptr;
    engine::GameObject* LeaderboardPanel = nullptr;  // Card/Rows/Row0..Row9, Card/Status, Card/Player, Card/Achievement

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SetPlayGames();
    void InicializePlayGames();
    void AddHighScoreToLeaderboard(int highsScore);
    void ShowLeaderboard();
    void ShowAchievements();
    void HideLeaderboard();
    void UnlockAchievement();
    // A game ended: while signed in its final score goes to the leaderboard and a win unlocks the
    // achievement; signed out nothing happens.
    static void ReportGameEnd(int finalScore, bool won);

    static void Describe(engine::TypeBuilder<PlayServices>& t) {
        t.Field("LeaderboardPanel", &PlayServices::LeaderboardPanel)
            .Handler("SetPlayGames", &PlayServices::SetPlayGames)
            .Handler("InicializePlayGames", &PlayServices::InicializePlayGames)
            .Handler("AddHighScoreToLeaderboard", &PlayServices::AddHighScoreToLeaderboard)
            .Handler("ShowLeaderboard", &PlayServices::ShowLeaderboard)
            .Handler("ShowAchievements", &PlayServices::ShowAchievements)
            .Handler("HideLeaderboard", &PlayServices::HideLeaderboard)
            .Handler("UnlockAchievement", &PlayServices::UnlockAchievement);
    }

private:
    void Show(const std::string& message);
    void ShowPanel();
    void FillPanel(const platform::LeaderboardPage& page);
    void PanelText(const std::string& path, const std::string& text);
    engine::GameObject* Panel();
    std::string panelPath;
    bool SignedIn() const;
    bool duplicate = false;
    // An answer that arrives after this component is gone finds the token expired.
    std::shared_ptr<char> alive;
};

}  // namespace game
