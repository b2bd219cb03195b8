// The services any platform without its own may use: what they open, keep and tell the player.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/core/Log.h"
#include "tests/platform/ServicesTestSupport.h"
#include "platform/portable/BrowserUrlLauncher.h"
#include "platform/portable/ClipboardSendIntent.h"
#include "platform/portable/FileGameServices.h"

namespace {

using namespace services_test;

// The launcher turns a store link carrying its own app id into the store's web page and passes an
// https address on unchanged. Another app's id, a file address and an option-like text are
// refused: each adds a note and returns false without reaching the opener.
TEST(BrowserUrlLauncher, OpensTheStoreWebPageForTheAppsStoreLinkOnly) {
    Recorder r;
    platform::BrowserUrlLauncher launcher("com.example.game", "https://store.example/app?id=com.example.game",
                                          platform::OpenAtOnce(r.Launch()), r.Notes());
    EXPECT_TRUE(launcher.OpenURL("market://details?id=com.example.game"));
    EXPECT_TRUE(launcher.OpenURL("https://example.org/help"));
    EXPECT_FALSE(launcher.OpenURL("market://details?id=com.other.game"));
    EXPECT_FALSE(launcher.OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(launcher.OpenURL("--help"));
    EXPECT_EQ(r.launched, (std::vector<std::string>{"https://store.example/app?id=com.example.game", "https://example.org/help"}));
    ASSERT_EQ(r.notes.size(), 3u);
    EXPECT_EQ(r.notes[0].first, "NOTE_LINK_REFUSED");
}

TEST(BrowserUrlLauncher, WithoutALauncherShowsTheAddress) {
    Recorder r;
    // An empty opener stands for a platform that can't open pages. The note then carries the web
    // address, since the market link would be of no use to a player who has to type it.
    platform::BrowserUrlLauncher launcher("com.example.game", "https://store.example/app", platform::PageOpener{}, r.Notes());
    EXPECT_FALSE(launcher.OpenURL("market://details?id=com.example.game"));
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0], (std::pair<std::string, std::string>{"NOTE_OPEN_PAGE", "https://store.example/app"}));
}

// An opener that answers later, as xdg-open's exit does: nothing is shown until the answer, a
// failure then shows the address, a success nothing.
TEST(BrowserUrlLauncher, ALaterAnswerShowsTheAddressOnlyWhenNothingOpened) {
    for (bool opened : {false, true}) {
        SCOPED_TRACE(opened);
        Recorder r;
        // Collects the callbacks instead of answering them, so the test can answer each when it
        // likes, in the order of the calls.
        std::vector<platform::Opened> waiting;
        platform::BrowserUrlLauncher launcher(
            "com.example.game", "https://store.example/app",
            [&waiting](const std::string&, platform::Opened done) { waiting.push_back(std::move(done)); }, r.Notes());
        std::vector<bool> outcomes;
        launcher.OpenURLWithOutcome("market://details?id=com.example.game", [&](bool ok) { outcomes.push_back(ok); });
        EXPECT_TRUE(launcher.OpenURL("https://example.org/help")) << "no answer yet counts as taken";
        ASSERT_EQ(waiting.size(), 2u);
        EXPECT_TRUE(outcomes.empty());
        EXPECT_TRUE(r.notes.empty());
        // Answers the first request. Its result goes on to the outcome callback in both rounds,
        // while the note appears only when opening failed.
        waiting[0](opened, opened ? "" : "xdg-open ended with status 3");
        EXPECT_EQ(outcomes, std::vector<bool>{opened});
        if (opened) EXPECT_TRUE(r.notes.empty());
        else EXPECT_EQ(r.notes, (std::vector<std::pair<std::string, std::string>>{{"NOTE_OPEN_PAGE", "https://store.example/app"}}));
        // The callback must not refer to anything local to the OpenURL call. This failure adds one
        // note in both rounds: 0 + 1 = 1 after a success, 1 + 1 = 2 after a failure.
        waiting[1](false, "");  // the call that asked is long gone
        EXPECT_EQ(r.notes.size(), opened ? 1u : 2u);
    }
}

TEST(ClipboardSendIntent, CopiesTheTextOrShowsIt) {
    Recorder r;
    std::string clipboard;
    bool clipboardWorks = true;
    platform::ClipboardSendIntent intent(
        [&](const std::string& text) {
            // A failing clipboard leaves the old text in place and returns false, which makes the
            // intent fall back to showing the text.
            if (clipboardWorks) clipboard = text;
            return clipboardWorks;
        },
        r.Notes());
    EXPECT_TRUE(intent.Send("Subject", "Play it: https://x.example", "text/plain"));
    EXPECT_EQ(clipboard, "Play it: https://x.example");
    clipboardWorks = false;
    // Still true with a failing clipboard, because the text reaches the player through the note.
    // The same text can be read back with KeptText.
    EXPECT_TRUE(intent.Send("Subject", "Second text", "text/plain"));
    EXPECT_EQ(intent.KeptText(), "Second text");
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].first, "NOTE_SHARE_COPIED");
    EXPECT_EQ(r.notes[1], (std::pair<std::string, std::string>{"NOTE_SHARE_TEXT", "\nSecond text"}));
}

class FileGameServicesTest : public ::testing::Test {
protected:
    TempFolder folder;
    Recorder recorder;
    engine::Log log;
    // The damaged-file tests cause log messages on purpose; they are looked up in the log and
    // needn't clutter the test's output.
    FileGameServicesTest() { log.echoToStderr = false; }
    // Every call uses the same folder, so a second service made in one test plays the next run of
    // the program and sees what the first one saved. The last two arguments choose whether a
    // sign-in succeeds and whether the notes speak of this visit.
    std::unique_ptr<platform::FileGameServices> Make(bool signInSucceeds = true, bool forThisVisit = false) {
        auto s = std::make_unique<platform::FileGameServices>(
            platform::FileGameServicesConfig{folder.path, "BOARD", "ACHIEVE", signInSucceeds, forThisVisit},
            recorder.Notes(), &log);
        s->Initialize({});
        s->Activate();
        return s;
    }
    // The answer is dropped, and callers go on at once without waiting for it. A temporary such as
    // *Make() may be passed, since it lives until the end of the full statement.
    static void SignIn(platform::FileGameServices& s) {
        s.Authenticate([](bool) {});
    }
};

TEST_F(FileGameServicesTest, KeepsTheBestScoreAndTheProgressForTheNextRun) {
    auto services = Make();
    SignIn(*services);
    std::vector<bool> answers;
    auto answer = [&](bool ok) { answers.push_back(ok); };
    // The three scores check the rule of keeping the best: -5 after 300 is answered with true but
    // changes nothing, and 9000000000 is past the 32-bit limit of 2147483647, so scores need 64
    // bits on the way to the file and back. Reporting the same progress twice is also answered
    // with true.
    services->ReportScore(300, "BOARD", answer);
    services->ReportScore(-5, "BOARD", answer);
    services->ReportScore(9000000000LL, "BOARD", answer);
    services->ReportProgress("ACHIEVE", 100.0, answer);
    services->ReportProgress("ACHIEVE", 100.0, answer);
    EXPECT_EQ(answers, std::vector<bool>(5, true));

    // The first service still exists at this point, so the values must have been written as they
    // were reported, not when the service was destroyed.
    auto next = Make();
    EXPECT_EQ(next->Leaderboards().at("BOARD"), 9000000000LL);
    EXPECT_DOUBLE_EQ(next->Achievements().at("ACHIEVE"), 100.0);
    EXPECT_TRUE(next->IsAuthenticated()) << "the sign-in is remembered for the next run";
    next->ShowLeaderboardUI();
    next->ShowAchievementsUI();
    ASSERT_EQ(recorder.notes.size(), 2u);
    EXPECT_EQ(recorder.notes[0], (std::pair<std::string, std::string>{"NOTE_LEADERBOARD", "9000000000"}));
    EXPECT_EQ(recorder.notes[1].first, "NOTE_ACHIEVEMENT_UNLOCKED");
}

// The page keeps its stand-in in memory: its notes speak of this browser and this visit, not of a
// computer.
TEST_F(FileGameServicesTest, ThePagesLeaderboardNotesSayWhereTheScoresAreKept) {
    // The sign-in succeeds and the visit wording is on. The board is shown before and after the
    // first score, to get both the empty and the filled form of the note.
    auto services = Make(true, true);
    SignIn(*services);
    services->ShowLeaderboardUI();
    services->ReportScore(1200, "BOARD", [](bool) {});
    services->ShowLeaderboardUI();
    ASSERT_EQ(recorder.notes.size(), 2u);
    EXPECT_EQ(recorder.notes[0].first, "NOTE_LEADERBOARD_EMPTY_PAGE");
    EXPECT_EQ(recorder.notes[1], (std::pair<std::string, std::string>{"NOTE_LEADERBOARD_PAGE", "1200"}));
}

TEST_F(FileGameServicesTest, AFailedSignInForgetsTheRememberedOne) {
    SignIn(*Make());
    ASSERT_TRUE(Make()->IsAuthenticated());
    // This run's sign-in fails, and that erases the remembered one on disk. The runs below could
    // sign in but don't try, so they start signed out.
    SignIn(*Make(false));
    EXPECT_FALSE(Make()->IsAuthenticated());
    EXPECT_FALSE(Make(true)->IsAuthenticated()) << "until the player signs in again";
}

TEST_F(FileGameServicesTest, SignedOutOrAfterAFailedSignInNothingIsKept) {
    // The first round never tries to sign in, the second tries and is refused; both must end with
    // nothing kept.
    for (bool attempt : {false, true}) {
        auto services = Make(false);
        if (attempt) {
            // Starts as the opposite of the expected answer, so the check also fails if the
            // callback isn't run. The variable reported below works the same way.
            bool answered = true;
            services->Authenticate([&](bool ok) { answered = ok; });
            EXPECT_FALSE(answered);
        }
        bool reported = true;
        services->ReportScore(10, "BOARD", [&](bool ok) { reported = ok; });
        EXPECT_FALSE(reported);
        EXPECT_FALSE(std::filesystem::exists(services->File()));
        // Both displays still respond while signed out, with the empty and the locked note.
        services->ShowLeaderboardUI();
        services->ShowAchievementsUI();
    }
    EXPECT_EQ(recorder.notes.back().first, "NOTE_ACHIEVEMENT_LOCKED");
    EXPECT_EQ(recorder.notes[recorder.notes.size() - 2].first, "NOTE_LEADERBOARD_EMPTY");
}

TEST_F(FileGameServicesTest, ADamagedFileIsSetAsideAndNeverLost) {
    // Damage at three depths: text that doesn't parse, valid JSON of the wrong kind, and the right
    // structure with a value of the wrong type. The whole file is set aside in each.
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "{ broken"},
        {"not an object", "[1, 2]"},
        {"a score that is no number", R"({"leaderboards": {"BOARD": "lots"}})"},
    };
    for (auto [what, content] : cases) {
        // Starting from an empty folder keeps the set-aside copy of one case from satisfying the
        // check of the next.
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        std::ofstream(folder.path / "game_services.json") << content;
        auto services = Make();
        EXPECT_TRUE(services->Leaderboards().empty()) << what;
        EXPECT_EQ(ReadAll(folder.path / "game_services.json.damaged"), content) << what;
        EXPECT_TRUE(log.Contains("can't be read")) << what;
        SignIn(*services);
        // An empty callback is accepted here. The score goes into a new game_services.json, which
        // the next run reads back as 42, while the set-aside copy keeps its old content.
        services->ReportScore(42, "BOARD", {});
        EXPECT_EQ(Make()->Leaderboards().at("BOARD"), 42) << what;
        EXPECT_EQ(ReadAll(folder.path / "game_services.json.damaged"), content) << what << ": the old file stays";
    }
}

}  // namespace
