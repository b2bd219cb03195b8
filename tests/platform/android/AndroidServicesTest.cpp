// The Android services driven through the interfaces the game uses, inside a real JVM: the
// stand-ins record each call with its class, method, arguments and thread ("main" is the game's
// thread here, "android-ui" the stand-in user-interface thread).
#include "platform/android/AndroidServices.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/android/JvmHost.h"
#include "tests/platform/android/Standins.h"

namespace {

namespace kt = karvo::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Only the store link falls back to this page. Its host and path differ from the market link, so a
// recorded call shows which of the two was opened.
constexpr const char* StoreWebPage = "https://store.example/details?id=com.karvo.game2048";

class AndroidServices : public ::testing::Test {
protected:
    void SetUp() override {
        log.echoToStderr = false;
        platform = MakePlatform();
        kt::TakeCalls();  // the app identity asked at start
    }

    void TearDown() override { platform.reset(); }

    std::unique_ptr<platform::AndroidPlatform> MakePlatform() {
        return std::make_unique<platform::AndroidPlatform>(kt::Jvm(), session.CurrentActivity(), &log, "com.karvo.build",
                                                           "0.1.0", StoreWebPage);
    }

    void UseGameServices(const char* cls) { session.UseGameServices(cls); }
    void FinishShare(const char* picked) { session.FinishShare(picked); }

    // Keeps only lines of level Error, in the order they were logged, and never clears the log. A
    // second failure in the same test therefore adds to the first. Tests that expect an empty list
    // check that a refusal or a missing part isn't treated as an error.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (auto& line : log.AllLines())
            if (line.level == engine::LogLevel::Error) out.push_back(line.text);
        return out;
    }

    kt::StandinSession session;
    // This and hasActivity are references into the session, so session must stay declared above
    // them. A test that writes hasActivity changes the session's own flag.
    const std::filesystem::path& cache = session.Cache();
    bool& hasActivity = session.hasActivity;
    engine::Log log;
    std::unique_ptr<platform::AndroidPlatform> platform;
};

TEST_F(AndroidServices, ToastIsMadeLaterOnTheUserInterfaceThread) {
    // While the thread is held, the toast's task can't run, so the first TakeCalls reliably sees
    // the posting alone. Without the hold, makeText and show could already be in the record.
    kt::HoldUi();  // a busy user-interface thread doesn't hold the game up
    platform->services.toast->Show("Well done \xF0\x9F\x8E\x89");
    EXPECT_THAT(kt::TakeCalls(), ElementsAre("android.app.Activity.runOnUiThread(\"task\") on main"));
    kt::ReleaseUi();
    // Waits until the released task has run; taking the calls straight after the release would
    // race with it.
    kt::AwaitUi();
    EXPECT_THAT(kt::TakeCalls(),
                ElementsAre("android.widget.Toast.makeText(Activity, \"Well done \xF0\x9F\x8E\x89\", 0) on android-ui",
                            "android.widget.Toast.show() on android-ui"));
}

// Each service has its own answer for a missing activity: false, NotReachable, or a callback that
// reports failure. Callers that wait for a callback still get one, so they can't hang.
TEST_F(AndroidServices, WithoutAnActivityNothingIsCalled) {
    hasActivity = false;
    platform->services.toast->Show("hello");
    EXPECT_FALSE(platform->services.sendIntent->Send("s", "t", "text/plain"));
    EXPECT_EQ(platform->services.network->InternetReachability(), platform::Reachability::NotReachable);
    // ok starts as true, so the later check for false passes only if the callback really wrote it.
    bool answered = false, ok = true;
    platform->services.gameServices->Authenticate([&](bool success) { answered = true, ok = success; });
    std::string shared;
    platform->services.shareSheet->ShareFile(cache / "picture.png", "s", "t", [&](platform::ShareResult r, const std::string&) {
        shared = platform::ShareResultName(r);
    });
    platform->bridge.RunPending();
    EXPECT_EQ(shared, "NotShared");
    // Work posted to the user-interface thread would be recorded late. Waiting for that thread
    // first makes the empty record prove that nothing was posted either.
    kt::AwaitUi();
    EXPECT_THAT(kt::TakeCalls(), IsEmpty());
    EXPECT_TRUE(answered);
    EXPECT_FALSE(ok);
    // The missing activity leaves a line in the log, but below error level, which is why Errors()
    // is still empty.
    EXPECT_TRUE(log.Contains("android: no activity for showToast"));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(AndroidServices, SendIntentIsBuiltStepByStepAndStartedWithoutChooser) {
    EXPECT_TRUE(platform->services.sendIntent->Send("Try this", "A puzzle: https://x.example", "text/plain"));
    EXPECT_THAT(kt::TakeCalls(),
                ElementsAre("android.content.Intent.<init>() on main",
                            "android.content.Intent.setAction(\"android.intent.action.SEND\") on main",
                            "android.content.Intent.putExtra(\"android.intent.extra.SUBJECT\", \"Try this\") on main",
                            "android.content.Intent.putExtra(\"android.intent.extra.TEXT\", \"A puzzle: https://x.example\") on main",
                            "android.content.Intent.setType(\"text/plain\") on main",
                            "android.app.Activity.startActivity(Intent{act=android.intent.action.SEND typ=text/plain "
                            "extras=[android.intent.extra.SUBJECT, android.intent.extra.TEXT]}) on main"));
    // Nothing accepts it: a refusal, not an error.
    kt::FailNext("android.app.Activity.startActivity", "ActivityNotFoundException");
    EXPECT_FALSE(platform->services.sendIntent->Send("s", "t", "text/plain"));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(AndroidServices, AThrownExceptionIsClearedAndLoggedAndTheNextCallWorks) {
    // FailNext makes just the next matching call throw. A SecurityException is logged as an error,
    // unlike the ActivityNotFoundException of the previous test, though Send returns false for
    // both.
    kt::FailNext("android.app.Activity.startActivity", "SecurityException");
    EXPECT_FALSE(platform->services.sendIntent->Send("s", "t", "text/plain"));
    EXPECT_THAT(Errors(), ElementsAre("android: sendText failed: java.lang.SecurityException: stand-in "
                                      "android.app.Activity.startActivity was told to fail"));
    kt::FailNext("android.content.Context.getCacheDir", "IllegalStateException");
    std::string error;
    EXPECT_TRUE(platform->services.cacheFolder->Path(error).empty());
    // The log still holds the sendText failure, so the cache folder's failure is the second entry
    // and back() is the new one.
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_THAT(Errors().back(), HasSubstr("android: cacheFolder failed: java.lang.IllegalStateException"));
    kt::FailNext("android.net.ConnectivityManager.getActiveNetwork", "RuntimeException");
    EXPECT_EQ(platform->services.network->InternetReachability(), platform::Reachability::NotReachable);
    // Drops the calls recorded by the failing attempts, so the six counted below belong to the
    // last Send alone: the constructor, setAction, two putExtra, setType and startActivity.
    kt::TakeCalls();
    EXPECT_TRUE(platform->services.sendIntent->Send("s", "t", "text/plain"));
    EXPECT_EQ(kt::TakeCalls().size(), 6u);
}

TEST_F(AndroidServices, StoreLinkFallsBackToTheWebPageAndOtherSchemesAreRefused) {
    auto* urls = platform->services.urlLauncher;
    const std::string store = "market://details?id=com.karvo.game2048";  // the installed package's name
    // The failure is used up by the market link's startActivity, so the second startActivity, for
    // the web page, succeeds and OpenURL returns true.
    kt::FailNext("android.app.Activity.startActivity", "ActivityNotFoundException");
    EXPECT_TRUE(urls->OpenURL(store));
    auto calls = kt::TakeCalls();
    // Each attempt makes three calls, from Uri.parse to startActivity. Calls 0 to 2 are the market
    // link and calls 3 to 5 the web page. The assertion is fatal because the lines below index up
    // to 5.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "android.net.Uri.parse(\"" + store + "\") on main");
    EXPECT_EQ(calls[3], std::string("android.net.Uri.parse(\"") + StoreWebPage + "\") on main");
    EXPECT_EQ(calls[5], std::string("android.app.Activity.startActivity(Intent{act=android.intent.action.VIEW dat=") +
                            StoreWebPage + "}) on main");

    EXPECT_TRUE(urls->OpenURL("https://example.org/help"));
    // An ordinary page that opens takes one attempt, so three calls instead of six.
    EXPECT_EQ(kt::TakeCalls().size(), 3u);
    kt::FailNext("android.app.Activity.startActivity", "ActivityNotFoundException");
    EXPECT_FALSE(urls->OpenURL("https://example.org/help")) << "no fallback for other pages";
    kt::TakeCalls();
    // The scheme is checked before Java is reached: not even Uri.parse appears in the record for
    // these.
    for (const char* refused : {"intent://scan/#Intent;scheme=zxing;end", "file:///data/data/x", "javascript:1", ""})
        EXPECT_FALSE(urls->OpenURL(refused)) << refused;
    EXPECT_THAT(kt::TakeCalls(), IsEmpty());
}

TEST_F(AndroidServices, NetworkReachabilityByTransport) {
    struct Case {
        const char* network;
        platform::Reachability expected;
    } cases[] = {
        {"none", platform::Reachability::NotReachable},
        {"no-internet", platform::Reachability::NotReachable},
        {"cellular", platform::Reachability::ViaCarrierData},
        {"wifi", platform::Reachability::ViaLocalAreaNetwork},
        {"ethernet", platform::Reachability::ViaLocalAreaNetwork},
    };
    for (const Case& c : cases) {
        kt::SetStandin("network", c.network);
        EXPECT_EQ(platform->services.network->InternetReachability(), c.expected) << c.network;
    }
    kt::SetStandin("network", "wifi");
    platform->services.network->InternetReachability();
    // The loop's calls were not taken, so front() is the first call of the first query, made under
    // "none".
    EXPECT_THAT(kt::TakeCalls().front(), HasSubstr("android.content.Context.getSystemService(\"connectivity\") on main"));
}

TEST_F(AndroidServices, CacheFolderIsMadeOnDemand) {
    std::string error;
    EXPECT_EQ(platform->services.cacheFolder->Path(error), cache);
    // The session removed this folder when it was made, so finding a directory here proves that
    // Path created it.
    EXPECT_TRUE(std::filesystem::is_directory(cache));
    kt::SetStandin("cacheDir", "");
    EXPECT_TRUE(platform->services.cacheFolder->Path(error).empty());
    EXPECT_EQ(error, "Android gives no cache folder");
    // The temporary stream closes at the end of this statement, so a regular file exists before
    // its path is offered as the cache folder. A directory can't be created where a file already
    // stands.
    std::ofstream(cache / "file") << "x";
    kt::SetStandin("cacheDir", (cache / "file").string());
    EXPECT_TRUE(platform->services.cacheFolder->Path(error).empty());
    EXPECT_THAT(error, HasSubstr("can't be made"));
}

TEST_F(AndroidServices, AppIdentityComesFromThePackageOnceOrFromTheBuild) {
    EXPECT_EQ(platform->services.appInfo->PackageIdentifier(), "com.karvo.game2048");
    EXPECT_EQ(platform->services.appInfo->VersionText(), "1.2.3");
    // SetUp already took the calls made while the platform was built. An empty record here means
    // both getters return stored values without going back to Java.
    EXPECT_THAT(kt::TakeCalls(), IsEmpty()) << "asked once, when made";
    platform.reset();
    // The identity is read at construction, so the setting must change before the second
    // MakePlatform. The version then comes from the "0.1.0" passed there.
    kt::SetStandin("versionName", "unknown-package");
    platform = MakePlatform();
    EXPECT_EQ(platform->services.appInfo->VersionText(), "0.1.0");
}

TEST_F(AndroidServices, FoldersAndLocaleForTheApp) {
    kt::SetStandin("filesDir", "/data/user/0/com.karvo.game2048/files");
    EXPECT_EQ(platform::AndroidFilesFolder(platform->bridge), "/data/user/0/com.karvo.game2048/files");
    kt::SetStandin("filesDir", "");
    EXPECT_TRUE(platform::AndroidFilesFolder(platform->bridge).empty());
    const std::string tag = platform::AndroidLocaleTag(platform->bridge);
    EXPECT_FALSE(tag.empty());
    // An underscore would be the form of Java's Locale.toString, such as en_US. A language tag
    // separates its parts with a hyphen, as in en-US.
    EXPECT_EQ(tag.find('_'), std::string::npos) << tag;
}

TEST_F(AndroidServices, ShareSheetReportsThePickedAppOnceOnTheGameThread) {
    // Nothing has called Path in this test, so the folder doesn't exist yet, and an ofstream
    // doesn't create missing parent folders.
    std::filesystem::create_directories(cache);
    const auto picture = cache / "highscore_shared_img.png";
    std::ofstream(picture) << "png";
    std::vector<std::string> reports;
    std::thread::id reportedOn;
    auto report = [&](platform::ShareResult result, const std::string& app) {
        // The result and the app are joined by a space, so a share without a picked app reads
        // "NotShared " with the space at the end, as the checks below expect.
        reports.push_back(std::string(platform::ShareResultName(result)) + " " + app);
        reportedOn = std::this_thread::get_id();
    };
    platform->services.shareSheet->ShareFile(picture, "My score", "Beat it", report);
    const auto calls = kt::TakeCalls();
    // The provider's authority is the installed package's name plus ".fileprovider". The resulting
    // content address shows only "cache/" and the file name, not the real path.
    EXPECT_EQ(calls[1], "androidx.core.content.FileProvider.getUriForFile(Activity, \"com.karvo.game2048.fileprovider\", \"" +
                            picture.string() + "\") on main");
    EXPECT_THAT(calls, ::testing::Contains("android.content.Intent.setType(\"image/png\") on main"));
    EXPECT_THAT(calls, ::testing::Contains("android.content.Intent.putExtra(\"android.intent.extra.STREAM\", "
                                           "content://com.karvo.game2048.fileprovider/cache/highscore_shared_img.png) on main"));
    EXPECT_THAT(calls.back(), HasSubstr("android.app.Activity.startActivityForResult(Intent{act=android.intent.action.CHOOSER"));

    FinishShare("org.example.chat");
    EXPECT_THAT(reports, IsEmpty()) << "the answer waits for the game's thread";
    // FinishShare has waited for the user-interface thread, so the answer has already arrived, yet
    // its callback still counts as waiting until RunPending runs it here.
    EXPECT_EQ(platform->bridge.Waiting(), 1u);
    platform->bridge.RunPending();
    EXPECT_THAT(reports, ElementsAre("Shared org.example.chat"));
    EXPECT_EQ(reportedOn, std::this_thread::get_id());
    // The first notice used up the callback, so this one finds none to run and the count of
    // reports stays at one.
    FinishShare("org.example.chat");  // a second notice for the same sheet
    platform->bridge.RunPending();
    EXPECT_EQ(reports.size(), 1u);

    platform->services.shareSheet->ShareFile(picture, "My score", "Beat it", report);
    // A null name stands for a sheet closed without picking an app.
    FinishShare(nullptr);
    platform->bridge.RunPending();
    EXPECT_THAT(reports.back(), "NotShared ");

    // Outside the folders the provider serves: the sheet can't open, and says so once.
    platform->services.shareSheet->ShareFile("/etc/hostname", "s", "t", report);
    platform->bridge.RunPending();
    EXPECT_THAT(reports.back(), "NotShared ");
    // One report for each of the three ShareFile calls: the picked app, the dismissed sheet and
    // the file that couldn't be shared. With Waiting() at zero, no callback is left behind.
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(platform->bridge.Waiting(), 0u);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(AndroidServices, WithoutTheServicesLibraryNobodyIsSignedIn) {
    auto* games = platform->services.gameServices;
    std::vector<bool> answers;
    // The session installs no game services client unless a test asks for one, so every call below
    // must cope with its absence, including those that take no callback.
    games->Initialize({});
    games->Activate();
    games->Authenticate([&](bool ok) { answers.push_back(ok); });
    games->ReportScore(100, "board", [&](bool ok) { answers.push_back(ok); });
    games->ReportProgress("achievement", 100.0, [&](bool ok) { answers.push_back(ok); });
    games->ShowLeaderboardUI();
    games->ShowAchievementsUI();
    EXPECT_FALSE(games->IsAuthenticated());
    EXPECT_THAT(answers, IsEmpty()) << "answers come through the game's frame, never inside the call";
    platform->bridge.RunPending();
    // Each of the three requests is answered exactly once, and with false, so a caller that waits
    // for its answer can go on.
    EXPECT_THAT(answers, ElementsAre(false, false, false));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(AndroidServices, GameServicesAnswersCrossToTheGameThread) {
    // The client is installed after the platform was made, and the calls below still reach it.
    UseGameServices("karvo/standin/RecordingGameServices");
    // The wake function runs on the thread that delivers the answer, while the test reads the
    // counter on its own thread, so it must be atomic.
    std::atomic<int> wakes{0};
    platform->bridge.SetWake([&] { ++wakes; });
    auto* games = platform->services.gameServices;
    games->Initialize({});
    games->Activate();
    EXPECT_THAT(kt::TakeCalls(), ElementsAre("games.initialize(Activity, false, false) on main", "games.activate(Activity) on main"));

    kt::SetStandin("gamesAnswer", "true");
    std::vector<std::string> answers;
    games->Authenticate([&](bool ok) { answers.push_back(std::string("signIn ") + (ok ? "true" : "false")); });
    // A negative score has to reach Java with its sign intact; the record below shows -5.
    games->ReportScore(-5, "CgkIkarvo2048EAIQA", [&](bool ok) { answers.push_back(ok ? "score true" : "score false"); });
    games->ReportProgress("CgkIkarvo2048EAIQB", 100.0, [&](bool ok) { answers.push_back(ok ? "progress true" : "progress false"); });
    EXPECT_THAT(kt::TakeCalls(), ElementsAre("games.signIn(Activity) on main",
                                             "games.submitScore(Activity, \"CgkIkarvo2048EAIQA\", -5) on main",
                                             "games.reportProgress(Activity, \"CgkIkarvo2048EAIQB\", 100.0) on main"));
    // After this all three answers have arrived and been queued. The vector needs no lock, since
    // the callbacks that fill it run only inside RunPending, on this thread.
    kt::AwaitUi();  // the stand-in answers on its user-interface thread
    EXPECT_THAT(answers, IsEmpty());
    EXPECT_EQ(wakes, 3) << "each answer wakes a game loop waiting for input";
    platform->bridge.RunPending();
    EXPECT_THAT(answers, ElementsAre("signIn true", "score true", "progress true"));

    kt::SetStandin("signedIn", "true");
    // The record below contains isSignedIn, so the state is asked of Java at this moment and not
    // remembered from the earlier sign-in answer.
    EXPECT_TRUE(games->IsAuthenticated());
    games->ShowLeaderboardUI();
    games->ShowAchievementsUI();
    EXPECT_THAT(kt::TakeCalls(), ElementsAre("games.isSignedIn() on main", "games.showLeaderboards(Activity) on main",
                                             "games.showAchievements(Activity) on main"));
}

TEST_F(AndroidServices, AnAnswerAfterTheBridgeIsGoneIsDropped) {
    UseGameServices("karvo/standin/RecordingGameServices");
    // Holding the thread keeps the answer outstanding until the bridge has gone. Otherwise it
    // could be queued before the reset, and the test would not cover a late answer.
    kt::HoldUi();
    bool called = false;
    platform->services.gameServices->Authenticate([&](bool) { called = true; });
    platform.reset();
    kt::ReleaseUi();
    // The late answer is delivered before this returns, so the check below can't pass merely
    // because it hasn't come yet.
    kt::AwaitUi();
    EXPECT_FALSE(called);
}

// A native thread that reaches Java through the bridge is attached for the call and detached when
// it ends (Android aborts when an attached thread exits): its Java thread is no longer alive.
TEST_F(AndroidServices, ANativeThreadThatCallsTheBridgeIsDetachedWhenItEnds) {
    kt::SetStandin("network", "wifi");
    // The second round shows that a new thread can attach after an earlier one was detached.
    for (int round = 0; round < 2; ++round) {
        jobject javaThread = nullptr;
        platform::Reachability seen = platform::Reachability::NotReachable;
        std::thread native([&] {
            seen = platform->services.network->InternetReachability();
            void* env = nullptr;
            // GetEnv never attaches a thread; it reports JNI_EDETACHED for one the JVM doesn't
            // know. JNI_OK therefore shows that the query above attached it. A failed assertion
            // leaves only this lambda, and javaThread then stays null.
            ASSERT_EQ(kt::Jvm()->GetEnv(&env, JNI_VERSION_1_6), JNI_OK) << "the bridge attached this thread";
            auto* jni = static_cast<JNIEnv*>(env);
            jclass threads = jni->FindClass("java/lang/Thread");
            jmethodID current = jni->GetStaticMethodID(threads, "currentThread", "()Ljava/lang/Thread;");
            jobject self = jni->CallStaticObjectMethod(threads, current);
            ASSERT_FALSE(jni->ExceptionCheck());
            // A local reference is valid only on its own thread and ends when that thread
            // detaches, so the object must be held globally for the test thread to use it.
            javaThread = jni->NewGlobalRef(self);
            jni->DeleteLocalRef(self);
            jni->DeleteLocalRef(threads);
        });
        // Join returns after the thread has fully ended, so the detach has happened by then. It
        // also makes the values written inside the lambda readable here without a lock.
        native.join();
        EXPECT_EQ(seen, platform::Reachability::ViaLocalAreaNetwork);
        EXPECT_THAT(kt::TakeCalls().front(), HasSubstr("on karvo-game"));
        ASSERT_NE(javaThread, nullptr);
        JNIEnv* env = kt::Env();
        jclass threads = env->FindClass("java/lang/Thread");
        jmethodID isAlive = env->GetMethodID(threads, "isAlive", "()Z");
        EXPECT_FALSE(env->CallBooleanMethod(javaThread, isAlive)) << "round " << round;
        ASSERT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(threads);
        env->DeleteGlobalRef(javaThread);
    }
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(AndroidServices, TenThousandCallsLeaveNoReferenceBehind) {
    UseGameServices("karvo/standin/RecordingGameServices");
    std::filesystem::create_directories(cache);
    const auto picture = cache / "highscore_shared_img.png";
    std::ofstream(picture) << "png";
    auto& s = platform->services;
    int answers = 0;
    // The eight kinds take turns, so 10000 calls make 1250 of each. Only kinds 5 and 7 pass a
    // callback, and the share sheets of kind 7 are never finished.
    auto call = [&](int i) {
        switch (i % 8) {
            case 0: s.toast->Show("toast " + std::to_string(i)); break;
            case 1: s.sendIntent->Send("subject", "text", "text/plain"); break;
            case 2: s.urlLauncher->OpenURL("https://example.org/" + std::to_string(i)); break;
            case 3: s.network->InternetReachability(); break;
            case 4: {
                std::string error;
                s.cacheFolder->Path(error);
                break;
            }
            case 5: s.gameServices->ReportScore(i, "board", [&](bool) { ++answers; }); break;
            case 6: s.gameServices->IsAuthenticated(); break;
            case 7: s.shareSheet->ShareFile(picture, "s", "t", [&](platform::ShareResult, const std::string&) { ++answers; }); break;
        }
    };
    // The order matters: the answers must have arrived from the user-interface thread before
    // RunPending can run them. Emptying the record each time keeps it from growing through the
    // whole run.
    auto settle = [&] {
        kt::AwaitUi();
        kt::TakeCalls();
        platform->bridge.RunPending();
    };
    // Warm up: the first call of each kind loads classes and resolves methods once.
    for (int i = 0; i < 16; ++i) call(i);
    settle();
    // The warm-up made two calls of each kind, so its score answers are dropped here and its open
    // sheets are subtracted through waitingBefore.
    answers = 0;
    const size_t waitingBefore = platform->bridge.Waiting();
    const kt::JniReferences before = kt::CountReferences();
    for (int i = 0; i < 10000; ++i) {
        call(i);
        // Settles after calls 499, 999 and so on up to 9999, which is twenty times.
        if (i % 500 == 499) settle();
    }
    kt::AwaitUi();
    platform->bridge.RunPending();
    kt::TakeCalls();
    const kt::JniReferences after = kt::CountReferences();
    // The test's thread stays attached throughout, so a local reference the bridge forgot would
    // never be released by itself and would show up in this difference.
    EXPECT_EQ(after.local, before.local);
    EXPECT_EQ(after.global, before.global);
    // These are the score answers alone, 10000 / 8. The same number of share callbacks is still
    // waiting, as the next check shows.
    EXPECT_EQ(answers, 1250);
    EXPECT_EQ(platform->bridge.Waiting() - waitingBefore, 1250u) << "share sheets left open";
    EXPECT_THAT(Errors(), IsEmpty());
}

}  // namespace
