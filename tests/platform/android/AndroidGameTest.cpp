// The game's own components on the Android services, on the shipped scenes: what a player's tap
// reaches through JNI, and the answers coming back through the phone's frame loop.
#include <filesystem>
#include <memory>

#include <gmock/gmock.h>

#include "game/social/SocialShare.h"
#include "platform/android/AndroidServices.h"
#include "tests/platform/android/JvmHost.h"
#include "tests/platform/android/Standins.h"
#include "platform/portable/LocalCultureClock.h"
#include "tests/game/GameFixture.h"

namespace {

namespace kt = karvo::testing;
using ::testing::Contains;
using ::testing::HasSubstr;

class AndroidGame : public gametest::GameFixture {
protected:
    ~AndroidGame() override {
        // Scene objects go before the services they may still call.
        Stop();
    }

    // Leaves the scene running with its opening calls thrown away, so a test sees only what it
    // causes itself. A failed ASSERT in here returns from this helper only; the test's body still
    // goes on.
    void StartOnAndroid(const std::string& scene) {
        android = std::make_unique<platform::AndroidPlatform>(kt::Jvm(), session.CurrentActivity(), &log,
                                                              "com.karvo.build", "0.1.0", "https://store.example/app");
        // Set before the services are attached, so that dates follow en-US and not the machine's
        // own culture.
        android->services.clock = &clock;
        platform::Attach(Start(backend, prefs, log, game::GameConfig(KARVO_ASSETS_DIR)), android->services);
        ASSERT_TRUE(engine->LoadSceneNow(scene)) << Errors();
        PhoneFrames(1);
        // The UI thread works on its own; without the wait, a late call from the start could turn
        // up in the test's list.
        kt::AwaitUi();
        kt::TakeCalls();
    }

    // As the phone's loop runs them: the answers that came, then the frame.
    void PhoneFrames(int n) {
        for (int i = 0; i < n; ++i) {
            // Answers run first, so the components can act on them in the same frame.
            android->bridge.RunPending();
            engine->RunFrame();
        }
    }

    std::vector<std::string> Shown() { return Drive("messages")["messages"].get<std::vector<std::string>>(); }

    // Members go in reverse order: the platform, declared last, is destroyed before the clock it
    // points to and the session whose activity it was given.
    kt::StandinSession session;
    platform::LocalCultureClock clock{platform::CultureByName("en-US")};
    std::unique_ptr<platform::AndroidPlatform> android;
};

TEST_F(AndroidGame, TheToastHandlerShowsTheSystemToast) {
    StartOnAndroid("MainMenu");
    ASSERT_TRUE(Drive("call AndroidManager.ShowToastMessage \"Saved!\"")["ok"]);
    kt::AwaitUi();
    // The whole list in order: the task is handed over on the main thread, while the toast is made
    // and shown on the UI thread. AwaitUi has to come first, or the last two calls might be
    // missing.
    EXPECT_THAT(kt::TakeCalls(), ::testing::ElementsAre("android.app.Activity.runOnUiThread(\"task\") on main",
                                                        "android.widget.Toast.makeText(Activity, \"Saved!\", 0) on android-ui",
                                                        "android.widget.Toast.show() on android-ui"));
}

TEST_F(AndroidGame, TheMenuSharesTheAppAndOpensTheStorePage) {
    StartOnAndroid("MainMenu");
    game::SocialShare::Instance->shareApp();
    PhoneFrames(1);
    auto calls = kt::TakeCalls();
    EXPECT_THAT(calls, Contains("android.content.Intent.setType(\"text/plain\") on main"));
    EXPECT_THAT(calls.back(), HasSubstr("android.app.Activity.startActivity(Intent{act=android.intent.action.SEND"));

    // No store app on the phone: the store's web page opens instead.
    kt::FailNext("android.app.Activity.startActivity", "ActivityNotFoundException");
    // Only the next startActivity fails, the one for the market address, so the second try with
    // the web page gets through. The empty error list at the end shows that the fallback doesn't
    // count as an error.
    game::SocialShare::Instance->rateApp();
    PhoneFrames(1);
    calls = kt::TakeCalls();
    EXPECT_THAT(calls, Contains("android.net.Uri.parse(\"market://details?id=com.karvo.game2048\") on main"));
    EXPECT_THAT(calls, Contains("android.net.Uri.parse(\"https://store.example/app\") on main"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(AndroidGame, TheScreenshotGoesToTheShareSheetAndItsOutcomeToTheLog) {
    StartOnAndroid("MainScene");
    game::SocialShare::Instance->TakeScreenShotAndShare();
    PhoneFrames(1);
    const auto picture = session.Cache() / "highscore_shared_img.png";
    EXPECT_TRUE(std::filesystem::is_regular_file(picture));
    EXPECT_THAT(kt::TakeCalls(), Contains("androidx.core.content.FileProvider.getUriForFile(Activity, "
                                          "\"com.karvo.game2048.fileprovider\", \"" + picture.string() + "\") on main"));
    session.FinishShare("org.example.chat");
    // The chosen app is known by now, but the answer waits in the bridge until the frame loop
    // fetches it; the log has it only after the next PhoneFrames.
    EXPECT_FALSE(log.Contains("Share result: Shared, selected app: org.example.chat"));
    PhoneFrames(1);
    EXPECT_TRUE(log.Contains("Share result: Shared, selected app: org.example.chat"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(AndroidGame, SigningInWithoutTheServicesLibraryFailsWithItsMessage) {
    StartOnAndroid("MainMenu");
    ASSERT_TRUE(Drive("call PlayServices.InicializePlayGames")["ok"]);
    EXPECT_THAT(Shown(), ::testing::IsEmpty()) << "the answer comes with the next frame";
    PhoneFrames(1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Logged in FAILED"});
    // No frame is run after this call: the refusal for a player who isn't signed in is there at
    // once, unlike the answer to the sign-in.
    ASSERT_TRUE(Drive("call PlayServices.AddHighScoreToLeaderboard 512")["ok"]);
    EXPECT_THAT(Shown(), Contains("Not authenticated"));
}

}  // namespace
