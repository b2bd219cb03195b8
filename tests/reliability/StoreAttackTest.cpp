// The player's folder under attack: links and FIFOs in place of the store's files, crafted and
// oversized journals, maps past what a record holds, a second game on the same folder, folders
// and files of other users or open to their writing. Each run
// that could hang on a bad build runs in a child process with a generous bound, so a hang fails
// the case instead of the whole run.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "engine/prefs/PrefsFormat.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;
using engine::FilePreferenceStore;
using engine::FilePreferenceStoreOptions;

const std::string Journal(FilePreferenceStore::JournalName);
const std::string Snapshot(FilePreferenceStore::SnapshotName);

// Every entry below `root`, with a link's target or a file's bytes: what an attack must leave as it is.
std::map<std::string, std::string> Listing(const fs::path& root) {
    std::map<std::string, std::string> entries;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        const auto status = it->symlink_status(ignored);
        std::string what = fs::is_symlink(status)    ? "link to " + fs::read_symlink(it->path(), ignored).string()
                           : fs::is_regular_file(status) ? "file " + ReadFile(it->path())
                                                         : "other";
        entries[fs::relative(it->path(), root).string()] = what;
    }
    return entries;
}

// Runs `body` in a child; false when it did not exit with status 0 within `bound` (a hang).
bool RunsToTheEnd(const std::function<void()>& body, std::chrono::seconds bound = 120s) {
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(static_cast<unsigned>(bound.count()));
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A player's earlier sessions: coins and best score in both files.
void PlayerSession(const fs::path& folder) {
    engine::Log log;
    log.echoToStderr = false;
    FilePreferenceStoreOptions options;
    options.compactBytes = 1;
    options.compactFactor = 0;
    FilePreferenceStore store(folder, &log, nullptr, options);
    store.SetInt("HighScore", 2048);
    store.SetInt("Cash", 77);
    store.SetString("_language", "pt");
    store.Save();
    store.Flush();
}

// A game that plays on the folder: saves often enough that compaction writes its temporary files.
void NextSession(const fs::path& folder) {
    engine::Log log;
    log.echoToStderr = false;
    FilePreferenceStoreOptions options;
    options.syncDelay = 0ms;
    options.compactBytes = 120;
    options.compactFactor = 0;
    FilePreferenceStore store(folder, &log, nullptr, options);
    for (int i = 0; i < 20; ++i) {
        store.SetInt("Cash", store.GetInt("Cash") + 1);
        store.Save();
    }
    store.Flush();
}

struct Reopened {
    std::int32_t cash = -1;
    std::int32_t best = -1;
    size_t errors = 0;
    std::string lines;
};

Reopened Reopen(const fs::path& folder) {
    engine::Log log;
    log.echoToStderr = false;
    FilePreferenceStore store(folder, &log);
    return {store.GetInt("Cash", -1), store.GetInt("HighScore", -1), ErrorCount(log), ErrorLines(log)};
}

// What the next start of the game finds: the best score, the coins, and nothing to complain of.
void ExpectNextStart(const fs::path& folder, std::int32_t cash, const char* why = "") {
    Reopened next = Reopen(folder);
    EXPECT_EQ(next.best, 2048);
    EXPECT_EQ(next.cash, cash) << why;
    EXPECT_EQ(next.errors, 0u) << next.lines;
}

// The store kept one note for the game: this problem, in this folder.
void ExpectNotice(FilePreferenceStore& store, engine::StoreProblem problem, const fs::path& folder) {
    auto notice = store.TakeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->problem, problem);
    EXPECT_EQ(notice->folder, folder.string());
}

void MakeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << std::strerror(errno); }

// A case's description as a test name: its letters and digits.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

struct PlacedAttack {
    const char* what;
    // Turns the player's folder into the attack; `outside` is a folder the game must never write.
    std::function<void(const fs::path& folder, const fs::path& outside)> arrange;
    const char* setAside;  // the entry the store must keep aside as damage, or null
};

class StoreFolderAttack : public ::testing::TestWithParam<PlacedAttack> {};

// Whatever lies in the folder, the game ends, nothing outside the folder changes, what the player
// had is still there, and the next start finds nothing wrong.
TEST_P(StoreFolderAttack, NothingOutsideChangesAndNothingIsLost) {
    const PlacedAttack& attack = GetParam();
    ScratchFolder scratch("karvo-attack");
    const fs::path folder = scratch.path / "data";
    const fs::path outside = scratch.path / "outside";
    fs::create_directories(outside);
    PlayerSession(folder);
    attack.arrange(folder, outside);
    const auto outsideBefore = Listing(outside);

    ASSERT_TRUE(RunsToTheEnd([&] { NextSession(folder); })) << "the game hung or died";

    EXPECT_EQ(Listing(outside), outsideBefore) << "a file outside the folder was written";
    if (attack.setAside) {
        fs::path aside = folder / (std::string(attack.setAside) + ".damaged-1");
        std::error_code ignored;
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside, ignored))) << aside << " was not kept";
    }
    ExpectNextStart(folder, 97, "the second session's coins are not all there");
}

const PlacedAttack PlacedAttacks[] = {
    {"snapshot temp file links outside",
     [](const fs::path& folder, const fs::path& outside) {
         WriteFile(outside / "victim", "keep me");
         fs::create_symlink(outside / "victim", folder / (Snapshot + ".tmp"));
     },
     nullptr},
    {"journal temp file links outside",
     [](const fs::path& folder, const fs::path& outside) {
         WriteFile(outside / "victim", "keep me");
         fs::create_symlink(outside / "victim", folder / (Journal + ".tmp"));
     },
     nullptr},
    {"dangling temp file link",
     [](const fs::path& folder, const fs::path& outside) {
         fs::create_symlink(outside / "created", folder / (Journal + ".tmp"));
     },
     nullptr},
    {"journal is a dangling link",
     [](const fs::path& folder, const fs::path& outside) {
         fs::remove(folder / Journal);
         fs::create_symlink(outside / "created", folder / Journal);
     },
     "prefs.journal"},
    {"journal links to a journal outside",
     [](const fs::path& folder, const fs::path& outside) {
         fs::rename(folder / Journal, outside / "journal");
         fs::create_symlink(outside / "journal", folder / Journal);
     },
     "prefs.journal"},
    {"snapshot links to a snapshot outside",
     [](const fs::path& folder, const fs::path& outside) {
         fs::rename(folder / Snapshot, outside / "snapshot");
         fs::create_symlink(outside / "snapshot", folder / Snapshot);
     },
     "prefs.snapshot"},
    {"journal links to a device",
     [](const fs::path& folder, const fs::path&) {
         fs::remove(folder / Journal);
         fs::create_symlink("/dev/zero", folder / Journal);
     },
     "prefs.journal"},
    {"journal is a FIFO",
     [](const fs::path& folder, const fs::path&) {
         fs::remove(folder / Journal);
         MakeFifo(folder / Journal);
     },
     "prefs.journal"},
    {"snapshot is a FIFO",
     [](const fs::path& folder, const fs::path&) {
         fs::remove(folder / Snapshot);
         MakeFifo(folder / Snapshot);
     },
     "prefs.snapshot"},
};


INSTANTIATE_TEST_SUITE_P(Placed, StoreFolderAttack, ::testing::ValuesIn(PlacedAttacks), CaseName<PlacedAttack>);

// Journals a start reads: good records first, then something that today's limits choked on.
struct CraftedJournal {
    const char* what;
    std::function<void(const fs::path& journal)> extend;
};

class CraftedJournalAttack : public ::testing::TestWithParam<CraftedJournal> {};

// The good records at the start still count, and reading costs time in proportion to the file.
TEST_P(CraftedJournalAttack, TheGoodRecordsBeforeItAreUsed) {
    ScratchFolder scratch("karvo-crafted");
    const fs::path folder = scratch.path / "data";
    {
        engine::Log log;
        log.echoToStderr = false;
        FilePreferenceStoreOptions options;
        options.compactBytes = 1u << 30;
        FilePreferenceStore store(folder, &log, nullptr, options);
        store.SetInt("HighScore", 2048);
        store.SetInt("Cash", 77);
        store.Save();
    }
    fs::remove(folder / Snapshot);
    GetParam().extend(folder / Journal);

    ASSERT_TRUE(RunsToTheEnd([&] {
        engine::Log log;
        log.echoToStderr = false;
        FilePreferenceStore store(folder, &log);
        if (store.GetInt("Cash") != 77 || store.GetInt("HighScore") != 2048) ::_exit(3);
    })) << "the start hung or lost the good records";
    ExpectNextStart(folder, 77);
}

const CraftedJournal CraftedJournals[] = {
    {"a 1 GB sparse tail",
     [](const fs::path& journal) { fs::resize_file(journal, fs::file_size(journal) + (1ull << 30)); }},
    {"fake record headers each claiming most of the file",
     [](const fs::path& journal) {
         // 6 MB of 12-byte headers: each claims 4 MB after it, and none has a good checksum. Checked
         // one by one that is 2 TB of checksums.
         std::string fake;
         const std::uint32_t claim = 4u << 20;
         for (size_t at = 0; at + 12 <= (6u << 20); at += 12) {
             fake += "KVPR";
             for (int shift = 0; shift < 32; shift += 8) fake += static_cast<char>(claim >> shift);
             fake += std::string(4, '\x5a');
         }
         fake += std::string(claim, '\x5a');
         std::ofstream out(journal, std::ios::app | std::ios::binary);
         out << fake;
     }},
};


INSTANTIATE_TEST_SUITE_P(Crafted, CraftedJournalAttack, ::testing::ValuesIn(CraftedJournals), CaseName<CraftedJournal>);

// About 290 keys of 60 KB: the whole map is past what a record may hold. Such a save is refused;
// what was saved before it is what the next start finds.
TEST(StoreLimits, ASavePastTheRecordLimitIsRefusedAndTheLastGoodStateKept) {
    ScratchFolder scratch("karvo-limits");
    const fs::path folder = scratch.path / "data";
    engine::Log log;
    log.echoToStderr = false;
    {
        FilePreferenceStore store(folder, &log);
        store.SetInt("HighScore", 2048);
        store.SetInt("Cash", 77);
        store.Save();
        for (int i = 0; i < 290; ++i) {
            store.SetString("junk" + std::to_string(i), std::string(60 * 1024, 'j'));
            if (i % 40 == 0) store.Save();
        }
        store.SetInt("Cash", 78);
        store.Save();
        store.Save();
        auto notice = store.TakeNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->problem, engine::StoreProblem::TooLarge);
    }
    EXPECT_EQ(ErrorCount(log), 1u) << "the refusal, once\n" << ErrorLines(log);
    ExpectNextStart(folder, 77, "the coins of the last save before the map grew too large");
}

// Saves of big values faster than the journal is compacted: it is compacted before it passes what
// a start reads, and the newest value is what the next start finds.
TEST(StoreLimits, AJournalNeverGrowsPastWhatAStartReads) {
    ScratchFolder scratch("karvo-limits");
    const fs::path folder = scratch.path / "data";
    {
        engine::Log log;
        log.echoToStderr = false;
        FilePreferenceStoreOptions options;
        options.syncDelay = 10min;
        options.compactBytes = std::uint64_t{1} << 40;
        FilePreferenceStore store(folder, &log, nullptr, options);
        store.SetInt("Cash", 77);
        for (int i = 0; i < 70; ++i) {
            store.SetString("blob", std::string(1u << 20, static_cast<char>('a' + i % 26)) + std::to_string(i));
            store.Save();
            ASSERT_LE(fs::file_size(folder / Journal), engine::prefsfile::MaxFileBytes) << "after save " << i;
        }
        EXPECT_EQ(ErrorCount(log), 0u) << ErrorLines(log);
    }
    engine::Log log;
    log.echoToStderr = false;
    FilePreferenceStore store(folder, &log);
    EXPECT_EQ(store.GetString("blob").substr((1u << 20) - 1), "r69");
    EXPECT_EQ(store.GetInt("Cash"), 77);
    EXPECT_EQ(ErrorCount(log), 0u) << ErrorLines(log);
}

// Two games on one folder: the first keeps the folder, the second plays on what is there, saves
// nothing and says why.
TEST(StoreLock, ASecondGameOnTheFolderSavesNothingAndSaysSo) {
    ScratchFolder scratch("karvo-lock");
    const fs::path folder = scratch.path / "data";
    PlayerSession(folder);
    engine::Log firstLog, secondLog;
    firstLog.echoToStderr = secondLog.echoToStderr = false;
    {
        FilePreferenceStore first(folder, &firstLog);
        first.SetInt("Cash", 100);
        first.Save();
        FilePreferenceStore second(folder, &secondLog);
        EXPECT_EQ(second.GetInt("HighScore"), 2048) << "the second game plays on what is saved";
        second.SetInt("HighScore", 1196);
        second.SetInt("Cash", 5);
        second.Save();
        second.Flush();
        ExpectNotice(second, engine::StoreProblem::HeldByOther, folder);
        EXPECT_FALSE(second.TakeNotice()) << "one note a run";
        EXPECT_FALSE(first.TakeNotice());
        first.SetInt("Cash", 101);
        first.Save();
    }
    EXPECT_NE(ErrorLines(secondLog).find("another running game holds"), std::string::npos) << ErrorLines(secondLog);
    EXPECT_EQ(ErrorCount(firstLog), 0u) << ErrorLines(firstLog);
    ExpectNextStart(folder, 101);
}

// A folder that does not exist yet: the game that creates it holds it.
TEST(StoreLock, TheGameThatCreatesTheFolderHoldsIt) {
    ScratchFolder scratch("karvo-lock");
    const fs::path folder = scratch.path / "new" / "data";
    engine::Log log;
    log.echoToStderr = false;
    FilePreferenceStore first(folder, &log);
    FilePreferenceStore second(folder, &log);
    first.SetInt("Cash", 3);
    first.Save();
    second.SetInt("Cash", 9);
    second.Save();
    first.Flush();
    second.Flush();
    auto notice = second.TakeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->problem, engine::StoreProblem::HeldByOther);
    EXPECT_EQ(ReadFile(folder / Journal).find("Cash") != std::string::npos, true);
}

// The first problem of a run is kept for the game to show, once, with the folder it concerns.
TEST(StoreNotice, TheFirstProblemOfARunIsKeptOnce) {
    ScratchFolder scratch("karvo-notice");
    const fs::path folder = scratch.path / "data";
    PlayerSession(folder);
    WriteFile(folder / Snapshot, "not a snapshot");
    engine::Log log;
    log.echoToStderr = false;
    FilePreferenceStore store(folder, &log);
    EXPECT_EQ(store.GetInt("Cash"), 77);
    ExpectNotice(store, engine::StoreProblem::SetAside, folder);
    EXPECT_FALSE(store.TakeNotice());

    FilePreferenceStore clean(scratch.path / "clean", &log);
    clean.SetInt("Cash", 1);
    clean.Save();
    clean.Flush();
    EXPECT_FALSE(clean.TakeNotice()) << "nothing went wrong";
}

// Another user on the machine: the folder's owner and who may write to it decide whether anything
// in it is the player's. These tests give entries to another user, so they run as root.
constexpr uid_t OtherUser = 4242;

void Give(const fs::path& path, uid_t user, gid_t group) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path << ": " << std::strerror(errno);
}
void Mode(const fs::path& path, mode_t mode) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
}
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Moves the player's folder elsewhere and leaves a link in its place.
fs::path MoveBehindALink(const fs::path& folder, const fs::path& scratch) {
    const fs::path moved = scratch / "other-disk" / "karvo2048";
    fs::create_directories(moved.parent_path());
    fs::rename(folder, moved);
    fs::create_directory_symlink(moved, folder);
    return moved;
}

struct OwnerCase {
    const char* what;
    std::function<void(const fs::path& folder, const fs::path& scratch)> arrange;
};

// The player's folder after earlier sessions (coins and best score in both files), then the case.
fs::path ArrangedFolder(const ScratchFolder& scratch, const OwnerCase& c) {
    const fs::path folder = scratch.path / "share" / "karvo2048";
    PlayerSession(folder);
    c.arrange(folder, scratch.path);
    return folder;
}

class ForeignFolder : public ::testing::TestWithParam<OwnerCase> {};

// A folder or file another user owns or may write to may hold a state planted for the player (a
// journal with 999999 coins) or take the player's saves: nothing in it is read or written, the
// session plays on an empty store, and the player is told which entry and why.
TEST_P(ForeignFolder, IsNeitherReadNorWrittenAndThePlayerIsTold) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving entries to another user needs root";
    ScratchFolder scratch("karvo-owner");
    const fs::path folder = ArrangedFolder(scratch, GetParam());
    const auto before = Listing(scratch.path);
    engine::Log log;
    log.echoToStderr = false;
    {
        FilePreferenceStore store(folder, &log);
        EXPECT_EQ(store.GetInt("Cash", -1), -1) << "nothing in the folder is read";
        store.SetInt("Cash", 5);
        store.Save();
        store.Flush();
        ExpectNotice(store, engine::StoreProblem::CannotRead, folder);
    }
    EXPECT_EQ(Listing(scratch.path), before) << "nothing is written";
    EXPECT_EQ(ErrorCount(log), 1u) << ErrorLines(log);
    EXPECT_NE(ErrorLines(log).find("is not the player's alone"), std::string::npos) << ErrorLines(log);
}

void PlantJournal(const fs::path& folder) {
    std::string planted = engine::prefsfile::Header(engine::prefsfile::JournalMagic);
    engine::prefsfile::EncodeState(planted, 99, {{"Cash", 999999}, {"HighScore", 2048}});
    WriteFile(folder / Journal, planted);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, ForeignFolder,
    ::testing::Values(
        OwnerCase{"folder others may write to", [](const fs::path& folder, const fs::path&) { Mode(folder, 0777); }},
        OwnerCase{"folder of another user",
                  [](const fs::path& folder, const fs::path&) { Give(folder, OtherUser, OtherUser); }},
        OwnerCase{"folder a shared group may write to",
                  [](const fs::path& folder, const fs::path&) {
                      Give(folder, 0, 100);
                      Mode(folder, 0770);
                  }},
        OwnerCase{"journal planted by another user",
                  [](const fs::path& folder, const fs::path&) {
                      PlantJournal(folder);
                      Give(folder / Journal, OtherUser, OtherUser);
                      Mode(folder / Journal, 0666);
                  }},
        OwnerCase{"snapshot of another user",
                  [](const fs::path& folder, const fs::path&) { Give(folder / Snapshot, OtherUser, OtherUser); }},
        OwnerCase{"player's journal others may write to",
                  [](const fs::path& folder, const fs::path&) { Mode(folder / Journal, 0666); }},
        OwnerCase{"link to a folder of another user",
                  [](const fs::path& folder, const fs::path& scratch) {
                      Give(MoveBehindALink(folder, scratch), OtherUser, OtherUser);
                  }},
        OwnerCase{"link of another user to the player's folder",
                  [](const fs::path& folder, const fs::path& scratch) {
                      MoveBehindALink(folder, scratch);
                      Give(folder, OtherUser, OtherUser);
                  }}),
    CaseName<OwnerCase>);

class PlayersOwnFolder : public ::testing::TestWithParam<OwnerCase> {};

// The player's own folder keeps working however it came to be: made by an earlier build that
// let others read it (it is made private now), moved to another disk behind a link, writable by
// the player's own group, or with someone else holding a lock on the folder itself.
TEST_P(PlayersOwnFolder, IsUsedAndMadePrivate) {
    if (::geteuid() != 0) GTEST_SKIP() << "the group case needs root";
    ScratchFolder scratch("karvo-owner");
    const fs::path folder = ArrangedFolder(scratch, GetParam());
    // Whoever may read the folder can open it and flock it; that must not stop the player's saves.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folderFd, 0);
    ASSERT_EQ(::flock(folderFd, LOCK_EX | LOCK_NB), 0);
    engine::Log log;
    log.echoToStderr = false;
    {
        FilePreferenceStore store(folder, &log);
        EXPECT_EQ(store.GetInt("Cash"), 77);
        store.SetInt("Cash", 78);
        store.Save();
        store.Flush();
        EXPECT_FALSE(store.TakeNotice());
    }
    ::close(folderFd);
    EXPECT_EQ(ErrorCount(log), 0u) << ErrorLines(log);
    ExpectNextStart(folder, 78);
    EXPECT_EQ(ModeOf(folder), 0700u);
    for (std::string_view name : {FilePreferenceStore::JournalName, FilePreferenceStore::SnapshotName,
                                  FilePreferenceStore::LockName})
        EXPECT_EQ(ModeOf(folder / std::string(name)), 0600u) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PlayersOwnFolder,
    ::testing::Values(
        OwnerCase{"made 0755 and 0644 by an earlier build",
                  [](const fs::path& folder, const fs::path&) {
                      Mode(folder, 0755);
                      Mode(folder / Journal, 0644);
                      Mode(folder / Snapshot, 0644);
                  }},
        OwnerCase{"a link the player owns to another disk",
                  [](const fs::path& folder, const fs::path& scratch) { MoveBehindALink(folder, scratch); }},
        OwnerCase{"writable by the player's own group",
                  [](const fs::path& folder, const fs::path&) {
                      Give(folder, 0, 0);  // root's group, named after it, with no other member
                      Mode(folder, 0770);
                      Mode(folder / Journal, 0660);
                  }}),
    CaseName<OwnerCase>);

// Whatever the umask, what the store creates only the player may open.
TEST(StoreOwner, TheFolderAndFilesTheStoreMakesArePrivate) {
    ScratchFolder scratch("karvo-owner");
    const fs::path folder = scratch.path / "share" / "karvo2048";
    const mode_t umask = ::umask(0);
    PlayerSession(folder);
    ::umask(umask);
    ExpectNextStart(folder, 77);
    EXPECT_EQ(ModeOf(folder.parent_path()), 0700u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    for (std::string_view name : {FilePreferenceStore::JournalName, FilePreferenceStore::SnapshotName,
                                  FilePreferenceStore::LockName})
        EXPECT_EQ(ModeOf(folder / std::string(name)), 0600u) << name;
}

}  // namespace
}  // namespace reliability

namespace reliability {
namespace {

struct NoteCase {
    const char* what;
    std::function<void(const fs::path& folder)> arrange;
    const char* note;  // what the player, who chose Portuguese, reads before the folder
    std::int32_t cash;  // what the game plays on
};

// The player in the window sees one note, in their language, naming the folder.
TEST(StoreNoticeInTheGame, ThePlayerSeesOneNoteNamingTheFolder) {
    const NoteCase cases[] = {
        {"damaged snapshot", [](const fs::path& folder) { WriteFile(folder / Snapshot, "not a snapshot"); },
         "Os dados danificados foram separados em: ", 77},
        {"another game holds the folder", [](const fs::path&) {},
         "Outro jogo está usando seus dados; nada é salvo. Pasta: ", 77},
        // Nothing is read from it, the language choice included: the note comes in the default one.
        {"other users may write to the folder", [](const fs::path& folder) { Mode(folder, 0777); },
         "Saved data can't be read; nothing is saved. Folder: ", 0},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch("karvo-note");
        const fs::path folder = scratch.path / "data";
        const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", scratch.path.c_str(), 1);
        PlayerSession(folder);
        c.arrange(folder);
        engine::Log log;
        log.echoToStderr = false;
        FilePreferenceStore first(folder, &log);
        std::unique_ptr<FilePreferenceStore> second;
        if (std::string_view(c.what).starts_with("another")) second = std::make_unique<FilePreferenceStore>(folder, &log);
        FilePreferenceStore& played = second ? *second : first;
        HeadlessGame game(played, 1);
        ASSERT_TRUE(game.Start("MainMenu"));
        auto answer = game.driver->Execute("messages");
        ASSERT_TRUE(answer.ok) << answer.error;
        // The folder as the player's own home shows it: the user's name stays out of the note.
        const std::string expected = std::string(c.note) + "~/data";
        EXPECT_NE(answer.ToLine().find(expected), std::string::npos) << answer.ToLine();
        EXPECT_EQ(played.GetInt("Cash"), c.cash);

        ASSERT_TRUE(game.driver->Execute("load MainScene").ok);
        game.Settle();
        answer = game.driver->Execute("messages");
        EXPECT_EQ(answer.ToLine().find(std::string(c.note)), std::string::npos) << "shown again: " << answer.ToLine();
        ::setenv("HOME", home.c_str(), 1);
    }
}

}  // namespace
}  // namespace reliability
