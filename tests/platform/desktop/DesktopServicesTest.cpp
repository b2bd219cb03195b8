// The desktop's stand-ins for the phone's services: what they open, keep and tell the player.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>
#include <tuple>

#include "platform/AnswerQueue.h"
#include "platform/desktop/DesktopCacheFolder.h"
#include "platform/desktop/DesktopGameServices.h"
#include "platform/desktop/DesktopSendIntent.h"
#include "platform/desktop/DesktopShareSheet.h"
#include "platform/desktop/DesktopUrlLauncher.h"

namespace {

using platform::Launcher;
using platform::Note;

struct Recorder {
    std::vector<std::string> launched;
    std::vector<std::pair<std::string, std::string>> notes;
    bool launches = true;
    Launcher Launch() {
        return [this](const std::string& target, std::string& error) {
            launched.push_back(target);
            if (!launches) error = "no viewer";
            return launches;
        };
    }
    Note Notes() {
        return [this](std::string_view key, std::string_view detail) { notes.emplace_back(key, detail); };
    }
};

class TempFolder {
public:
    TempFolder() {
        path = std::filesystem::temp_directory_path() / ("karvo-desktop-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DesktopUrlLauncher, OpensTheStoreWebPageForTheAppsStoreLinkOnly) {
    Recorder r;
    platform::DesktopUrlLauncher launcher("com.example.game", "https://store.example/app?id=com.example.game",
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

TEST(DesktopUrlLauncher, WithoutALauncherShowsTheAddress) {
    Recorder r;
    platform::DesktopUrlLauncher launcher("com.example.game", "https://store.example/app", platform::PageOpener{}, r.Notes());
    EXPECT_FALSE(launcher.OpenURL("market://details?id=com.example.game"));
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0], (std::pair<std::string, std::string>{"NOTE_OPEN_PAGE", "https://store.example/app"}));
}

// An opener that answers later, as xdg-open's exit does: nothing is shown until the answer, a
// failure then shows the address, a success nothing.
TEST(DesktopUrlLauncher, ALaterAnswerShowsTheAddressOnlyWhenNothingOpened) {
    for (bool opened : {false, true}) {
        SCOPED_TRACE(opened);
        Recorder r;
        std::vector<platform::Opened> waiting;
        platform::DesktopUrlLauncher launcher(
            "com.example.game", "https://store.example/app",
            [&waiting](const std::string&, platform::Opened done) { waiting.push_back(std::move(done)); }, r.Notes());
        std::vector<bool> outcomes;
        launcher.OpenURLWithOutcome("market://details?id=com.example.game", [&](bool ok) { outcomes.push_back(ok); });
        EXPECT_TRUE(launcher.OpenURL("https://example.org/help")) << "no answer yet counts as taken";
        ASSERT_EQ(waiting.size(), 2u);
        EXPECT_TRUE(outcomes.empty());
        EXPECT_TRUE(r.notes.empty());
        waiting[0](opened, opened ? "" : "xdg-open ended with status 3");
        EXPECT_EQ(outcomes, std::vector<bool>{opened});
        if (opened) EXPECT_TRUE(r.notes.empty());
        else EXPECT_EQ(r.notes, (std::vector<std::pair<std::string, std::string>>{{"NOTE_OPEN_PAGE", "https://store.example/app"}}));
        waiting[1](false, "");  // the call that asked is long gone
        EXPECT_EQ(r.notes.size(), opened ? 1u : 2u);
    }
}

TEST(AnswerQueue, RunsWhatOtherThreadsPostOnTheThreadThatAsksAndNothingAfterClose) {
    int wakes = 0;
    platform::AnswerQueue queue([&wakes] { ++wakes; });
    std::vector<std::thread::id> ranOn;
    std::thread([&] {
        queue.Post([&] { ranOn.push_back(std::this_thread::get_id()); });
        queue.Post([&] { ranOn.push_back(std::this_thread::get_id()); });
    }).join();
    EXPECT_TRUE(ranOn.empty());
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(queue.Pending(), 2u);
    queue.RunPending();
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
    queue.RunPending();
    EXPECT_EQ(ranOn.size(), 2u) << "each runs once";
    queue.Post([&] { ranOn.push_back({}); });
    queue.Close();
    queue.Post([&] { ranOn.push_back({}); });
    queue.RunPending();
    EXPECT_EQ(ranOn.size(), 2u);
    EXPECT_EQ(wakes, 3);
}

TEST(OpenWithSystemHandler, RefusesWhatCouldReadAsAnOptionOrHideAControlCharacter) {
    for (const char* target : {"", "-h", "--version", "https://a.example/\nrm", "x\x1b[2J"}) {
        std::string error;
        EXPECT_FALSE(platform::OpenWithSystemHandler(target, error)) << target;
        EXPECT_FALSE(error.empty());
    }
}

// xdg-open's exit status decides: it fails when no handler takes the address. A stand-in on the
// search path answers as each case says.
TEST(OpenWithSystemHandler, TheCheckedFormReportsXdgOpensExitStatus) {
    struct Case {
        const char* script;
        std::chrono::milliseconds bound;
        bool opened;
        const char* error;
    };
    const Case cases[] = {
        {"exit 0", std::chrono::minutes(1), true, ""},
        {"exit 3", std::chrono::minutes(1), false, "xdg-open ended with status 3"},
        {"exec /bin/sleep 2", std::chrono::milliseconds(50), true, ""},  // a handler still at work
    };
    TempFolder bin;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.path.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::ofstream(bin.path / "xdg-open") << "#!/bin/sh\n" << c.script << "\n";
        std::filesystem::permissions(bin.path / "xdg-open", std::filesystem::perms::owner_all);
        std::string error;
        EXPECT_EQ(platform::OpenWithSystemHandlerChecked("https://example.org/", error, c.bound), c.opened);
        EXPECT_EQ(error, c.error);
    }
    ::setenv("PATH", path.c_str(), 1);
}

// The waiting form returns at once: xdg-open here waits on a pipe until the test lets it end, and
// its status arrives afterwards, on another thread.
TEST(OpenWithSystemHandler, TheLaterFormWaitsOffTheCallersThread) {
    TempFolder bin;
    const auto gate = bin.path / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    std::ofstream(bin.path / "xdg-open") << "#!/bin/sh\nread line < '" << gate.string() << "'\nexit 3\n";
    std::filesystem::permissions(bin.path / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.path.c_str(), 1);
    std::promise<std::tuple<bool, std::string, std::thread::id>> answer;
    platform::OpenWithSystemHandlerLater(
        "https://example.org/",
        [&answer](bool opened, const std::string& error) { answer.set_value({opened, error, std::this_thread::get_id()}); },
        std::chrono::minutes(5));
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    std::ofstream(gate) << "go\n";  // opens once xdg-open reads: the script has started
    ::setenv("PATH", path.c_str(), 1);
    const auto [opened, error, thread] = future.get();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, "xdg-open ended with status 3");
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(DesktopSendIntent, CopiesTheTextOrShowsIt) {
    Recorder r;
    std::string clipboard;
    bool clipboardWorks = true;
    platform::DesktopSendIntent intent(
        [&](const std::string& text) {
            if (clipboardWorks) clipboard = text;
            return clipboardWorks;
        },
        r.Notes());
    EXPECT_TRUE(intent.Send("Subject", "Play it: https://x.example", "text/plain"));
    EXPECT_EQ(clipboard, "Play it: https://x.example");
    clipboardWorks = false;
    EXPECT_TRUE(intent.Send("Subject", "Second text", "text/plain"));
    EXPECT_EQ(intent.KeptText(), "Second text");
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].first, "NOTE_SHARE_COPIED");
    EXPECT_EQ(r.notes[1], (std::pair<std::string, std::string>{"NOTE_SHARE_TEXT", "\nSecond text"}));
}

TEST(DesktopShareSheet, OpensThePictureAndReportsHowItWent) {
    TempFolder folder;
    const auto picture = folder.path / "shot.png";
    std::ofstream(picture) << "png";
    Recorder r;
    platform::DesktopShareSheet sheet(r.Launch(), r.Notes());
    std::vector<std::pair<platform::ShareResult, std::string>> reports;
    auto report = [&](platform::ShareResult result, const std::string& app) { reports.emplace_back(result, app); };

    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", folder.path.c_str(), 1);
    sheet.ShareFile(picture, "s", "t", report);
    ::setenv("HOME", home.c_str(), 1);
    r.launches = false;
    sheet.ShareFile(picture, "s", "t", report);
    sheet.ShareFile(folder.path / "missing.png", "s", "t", report);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], (std::pair{platform::ShareResult::Shared, std::string("xdg-open")}));
    EXPECT_EQ(reports[1], (std::pair{platform::ShareResult::NotShared, std::string()}));
    EXPECT_EQ(reports[2], (std::pair{platform::ShareResult::NotShared, std::string()}));
    EXPECT_EQ(r.launched, (std::vector<std::string>{picture.string(), picture.string()}));
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0], (std::pair<std::string, std::string>{"NOTE_PICTURE_SAVED", "~/shot.png"}))
        << "the note doesn't give the home folder's path";
    EXPECT_STREQ(platform::ShareResultName(platform::ShareResult::Unknown), "Unknown");
}

TEST(PathForNote, ShowsTheHomeFolderAsATilde) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/home/ann", "/home/ann/.cache/karvo2048/shot.png", "~/.cache/karvo2048/shot.png"},
        {"/home/ann/", "/home/ann/shot.png", "~/shot.png"},
        {"/home/ann", "/home/annie/shot.png", "/home/annie/shot.png"},
        {"/home/ann", "/tmp/shot.png", "/tmp/shot.png"},
        {"/", "/tmp/shot.png", "/tmp/shot.png"},
    };
    for (auto [homeFolder, file, shown] : cases) {
        ::setenv("HOME", homeFolder, 1);
        EXPECT_EQ(platform::PathForNote(file), shown) << homeFolder << " " << file;
    }
    ::setenv("HOME", home.c_str(), 1);
}

TEST(DesktopCacheFolder, IsMadeWhenAskedFor) {
    TempFolder folder;
    platform::DesktopCacheFolder cache(folder.path / "cache" / "karvo2048");
    std::string error;
    EXPECT_EQ(cache.Path(error), folder.path / "cache" / "karvo2048");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "cache" / "karvo2048"));
    std::ofstream(folder.path / "file") << "x";
    platform::DesktopCacheFolder blocked(folder.path / "file" / "below");
    EXPECT_TRUE(blocked.Path(error).empty());
    EXPECT_FALSE(error.empty());
    platform::DesktopCacheFolder none{std::filesystem::path()};
    EXPECT_TRUE(none.Path(error).empty());
}

class DesktopGameServicesTest : public ::testing::Test {
protected:
    TempFolder folder;
    Recorder recorder;
    engine::Log log;
    DesktopGameServicesTest() { log.echoToStderr = false; }
    std::unique_ptr<platform::DesktopGameServices> Make(bool signInSucceeds = true, bool forThisVisit = false) {
        auto s = std::make_unique<platform::DesktopGameServices>(
            platform::DesktopGameServicesConfig{folder.path, "BOARD", "ACHIEVE", signInSucceeds, forThisVisit},
            recorder.Notes(), &log);
        s->Initialize({});
        s->Activate();
        return s;
    }
    static void SignIn(platform::DesktopGameServices& s) {
        s.Authenticate([](bool) {});
    }
};

TEST_F(DesktopGameServicesTest, KeepsTheBestScoreAndTheProgressForTheNextRun) {
    auto services = Make();
    SignIn(*services);
    std::vector<bool> answers;
    auto answer = [&](bool ok) { answers.push_back(ok); };
    services->ReportScore(300, "BOARD", answer);
    services->ReportScore(-5, "BOARD", answer);
    services->ReportScore(9000000000LL, "BOARD", answer);
    services->ReportProgress("ACHIEVE", 100.0, answer);
    services->ReportProgress("ACHIEVE", 100.0, answer);
    EXPECT_EQ(answers, std::vector<bool>(5, true));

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
TEST_F(DesktopGameServicesTest, ThePagesLeaderboardNotesSayWhereTheScoresAreKept) {
    auto services = Make(true, true);
    SignIn(*services);
    services->ShowLeaderboardUI();
    services->ReportScore(1200, "BOARD", [](bool) {});
    services->ShowLeaderboardUI();
    ASSERT_EQ(recorder.notes.size(), 2u);
    EXPECT_EQ(recorder.notes[0].first, "NOTE_LEADERBOARD_EMPTY_PAGE");
    EXPECT_EQ(recorder.notes[1], (std::pair<std::string, std::string>{"NOTE_LEADERBOARD_PAGE", "1200"}));
}

TEST_F(DesktopGameServicesTest, AFailedSignInForgetsTheRememberedOne) {
    SignIn(*Make());
    ASSERT_TRUE(Make()->IsAuthenticated());
    SignIn(*Make(false));
    EXPECT_FALSE(Make()->IsAuthenticated());
    EXPECT_FALSE(Make(true)->IsAuthenticated()) << "until the player signs in again";
}

TEST_F(DesktopGameServicesTest, SignedOutOrAfterAFailedSignInNothingIsKept) {
    for (bool attempt : {false, true}) {
        auto services = Make(false);
        if (attempt) {
            bool answered = true;
            services->Authenticate([&](bool ok) { answered = ok; });
            EXPECT_FALSE(answered);
        }
        bool reported = true;
        services->ReportScore(10, "BOARD", [&](bool ok) { reported = ok; });
        EXPECT_FALSE(reported);
        EXPECT_FALSE(std::filesystem::exists(services->File()));
        services->ShowLeaderboardUI();
        services->ShowAchievementsUI();
    }
    EXPECT_EQ(recorder.notes.back().first, "NOTE_ACHIEVEMENT_LOCKED");
    EXPECT_EQ(recorder.notes[recorder.notes.size() - 2].first, "NOTE_LEADERBOARD_EMPTY");
}

TEST_F(DesktopGameServicesTest, ADamagedFileIsSetAsideAndNeverLost) {
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "{ broken"},
        {"not an object", "[1, 2]"},
        {"a score that is no number", R"({"leaderboards": {"BOARD": "lots"}})"},
    };
    for (auto [what, content] : cases) {
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        std::ofstream(folder.path / "game_services.json") << content;
        auto services = Make();
        EXPECT_TRUE(services->Leaderboards().empty()) << what;
        EXPECT_EQ(ReadAll(folder.path / "game_services.json.damaged"), content) << what;
        EXPECT_TRUE(log.Contains("can't be read")) << what;
        SignIn(*services);
        services->ReportScore(42, "BOARD", {});
        EXPECT_EQ(Make()->Leaderboards().at("BOARD"), 42) << what;
        EXPECT_EQ(ReadAll(folder.path / "game_services.json.damaged"), content) << what << ": the old file stays";
    }
}

}  // namespace
