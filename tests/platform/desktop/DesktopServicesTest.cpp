// The services that need a desktop: the system's handler, the share sheet and cache folder built on it.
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
#include "tests/platform/ServicesTestSupport.h"
#include "platform/desktop/DesktopCacheFolder.h"
#include "platform/desktop/DesktopShareSheet.h"
#include "platform/desktop/SystemOpen.h"

namespace {

using namespace services_test;

// Post only stores the work and calls the wake function; RunPending runs it on the thread that
// calls it. The thread ids recorded by the tasks prove this, since both were posted from another
// thread.
TEST(AnswerQueue, RunsWhatOtherThreadsPostOnTheThreadThatAsksAndNothingAfterClose) {
    int wakes = 0;
    platform::AnswerQueue queue([&wakes] { ++wakes; });
    std::vector<std::thread::id> ranOn;
    // Joining here means both posts are done before the counts are read, so ranOn and wakes need
    // no lock.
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
    // This post is accepted and wakes the third time, but Close comes before RunPending, so it
    // doesn't run. The post after Close neither wakes nor runs: wakes ends at 3 and ranOn stays at
    // 2.
    queue.Post([&] { ranOn.push_back({}); });
    queue.Close();
    queue.Post([&] { ranOn.push_back({}); });
    queue.RunPending();
    EXPECT_EQ(ranOn.size(), 2u);
    EXPECT_EQ(wakes, 3);
}

TEST(OpenWithSystemHandler, RefusesWhatCouldReadAsAnOptionOrHideAControlCharacter) {
    // One target for each rule: empty, a short and a long option, a line break inside an otherwise
    // good address, and an escape character that a terminal would act on.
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
    // In the last case the script outlives its 50 ms bound. That counts as opened with an empty
    // error, since only an exit status seen in time can report failure. It names /bin/sleep in
    // full because the search path holds nothing but the test's folder.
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
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable and run.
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
    // Opening a named pipe for reading blocks until someone opens it for writing, which lets the
    // test decide when the script ends, without timed sleeps.
    const auto gate = bin.path / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    // The shell's own read is used because no other program can be found on the shortened search
    // path.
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
    // Nobody has written to the gate yet, so the script can't have ended. A wait of zero only
    // looks at the state, and a timeout shows that the call came back without an answer.
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    std::ofstream(gate) << "go\n";  // opens once xdg-open reads: the script has started
    ::setenv("PATH", path.c_str(), 1);
    // Blocks until the callback has run, so the promise it refers to is still alive when it is
    // set. The bound of five minutes is far off, which leaves the exit status to decide the
    // answer.
    const auto [opened, error, thread] = future.get();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, "xdg-open ended with status 3");
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(DesktopShareSheet, OpensThePictureAndReportsHowItWent) {
    TempFolder folder;
    const auto picture = folder.path / "shot.png";
    std::ofstream(picture) << "png";
    Recorder r;
    platform::DesktopShareSheet sheet(r.Launch(), r.Notes());
    std::vector<std::pair<platform::ShareResult, std::string>> reports;
    auto report = [&](platform::ShareResult result, const std::string& app) { reports.emplace_back(result, app); };

    // HOME points at the picture's folder for the first share only, so that its note can shorten
    // the path to a tilde. It is put back before the later shares.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", folder.path.c_str(), 1);
    sheet.ShareFile(picture, "s", "t", report);
    ::setenv("HOME", home.c_str(), 1);
    // From here the launcher refuses. The second share still reaches it, and is reported as
    // NotShared with no app name.
    r.launches = false;
    sheet.ShareFile(picture, "s", "t", report);
    // A missing file is reported without asking the launcher, which is why three shares give three
    // reports but only two launches.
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
    // The match must end at a folder boundary: /home/annie begins with /home/ann but isn't inside
    // it, so it is shown in full. A slash at the end of HOME makes no difference. A home of "/" is
    // left out of the shortening, as it would otherwise match every absolute path.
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
    // Neither level below the test's folder is made by the test; asking for the path has to create
    // both.
    platform::DesktopCacheFolder cache(folder.path / "cache" / "karvo2048");
    std::string error;
    EXPECT_EQ(cache.Path(error), folder.path / "cache" / "karvo2048");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "cache" / "karvo2048"));
    // A regular file stands where a parent folder would be needed, so creation fails. The failure
    // comes back as an empty path with a text in error.
    std::ofstream(folder.path / "file") << "x";
    platform::DesktopCacheFolder blocked(folder.path / "file" / "below");
    EXPECT_TRUE(blocked.Path(error).empty());
    EXPECT_FALSE(error.empty());
    // Braces are needed: with round brackets this line would declare a function instead of an
    // object.
    platform::DesktopCacheFolder none{std::filesystem::path()};
    EXPECT_TRUE(none.Path(error).empty());
}

}  // namespace
