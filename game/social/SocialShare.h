#pragma once
// Sharing and the rate prompt of a scene. Each scene that offers them holds one; it publishes
// itself in Instance when created and lives as long as its scene.
//
// Once, before its first frame, it takes the translated subject and text of the app share; in the
// first scene (scene 0) it then runs the rate prompt's check: the clock starts at the first check
// ("DateInitialized", written as the current culture writes dates), and the dialog shows at every
// check once the rounded days since then reach daysToShowRateBox, unless "CanShowRateBox" is 0.
//
// The app share, the rate request and the screenshot share each run as a routine whose second
// step comes once the frame has been drawn; its busy flag turns a second request away until then.
// The screenshot shows the two overlays for exactly that frame and keeps the picture as
// "highscore_shared_img.png" in the cache folder, replaced by each share. Whatever fails, the
// flags are cleared and the overlays hidden again.
#include <memory>
#include <string>

#include "engine/core/TypeRegistry.h"
#include "platform/CultureClock.h"

namespace game {

class SocialShare : public engine::Component {
public:
    engine::GameObject* RateUsDialogPanel = nullptr;
    engine::GameObject* KarvoScreenShotPanel = nullptr;
    engine::GameObject* GetItOnPlayStore = nullptr;
    bool isProcessingShare = false;
    bool isProcessingShareHighScore = false;
    bool isProcessingRate = false;
    std::string shareExtraSubject = "Download This Amazing Game";
    std::string shareExtraText;
    std::int32_t daysToShowRateBox = 3;

    static inline SocialShare* Instance = nullptr;
    static inline platform::LocalTime startDate{};
    static inline platform::LocalTime today{};

    static constexpr const char* ScreenshotFileName = "highscore_shared_img.png";

    SocialShare();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void shareApp();
    void rateApp();
    engine::Routine RateApp();
    void ShowRateUsDialog();
    void HideRateUsDialog();
    void OnCheckBoxClicked(bool b);
    static bool CanShowRateBox();
    // False when the stored moment can't be read; the reason is logged.
    bool SetStartDate();
    static void SaveTheStartDate();
    static std::int32_t GetDaysPassed();
    void TakeScreenShotAndShare();

    static void Describe(engine::TypeBuilder<SocialShare>& t) {
        t.Field("RateUsDialogPanel", &SocialShare::RateUsDialogPanel)
            .Field("KarvoScreenShotPanel", &SocialShare::KarvoScreenShotPanel)
            .Field("GetItOnPlayStore", &SocialShare::GetItOnPlayStore)
            .Field("daysToShowRateBox", &SocialShare::daysToShowRateBox)
            .Handler("shareApp", &SocialShare::shareApp)
            .Handler("rateApp", &SocialShare::rateApp)
            .Handler("ShowRateUsDialog", &SocialShare::ShowRateUsDialog)
            .Handler("HideRateUsDialog", &SocialShare::HideRateUsDialog)
            .Handler("OnCheckBoxClicked", &SocialShare::OnCheckBoxClicked)
            .Handler("TakeScreenShotAndShare", &SocialShare::TakeScreenShotAndShare);
    }

private:
    engine::Routine ShareAppRoutine();
    engine::Routine ScreenShotRoutine();
    void ShowOverlays(bool show);
};

}  // namespace game
