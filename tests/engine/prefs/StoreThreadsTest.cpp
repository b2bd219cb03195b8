// The store's caller and its worker share state; this file also builds on its own under
// ThreadSanitizer (karvo_store_thread_tests), which finds any of it touched without the lock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/prefs/FilePreferenceStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real file system on a folder that can't be locked (a network share without locks) until
// another game turns up and holds the lock.
class LateHolderFileSystem final : public ForwardingFileSystem {
public:
    std::atomic<bool> otherGame{false};

    IoResult LockFile(const fs::path&, std::shared_ptr<void>&) override { return {otherGame ? EWOULDBLOCK : ENOLCK}; }
    IoResult SyncDirectory(const fs::path&) override { return {}; }
};

// Whether saving must stop is decided on the caller's thread: with the worker compacting all the
// time, another game that takes the lock midway stops this one's saves, and nothing after that
// reaches the journal.
TEST(StoreThreads, AnotherGameTakingTheLockMidwayStopsTheSavesWithoutARace) {
    std::string pattern = (fs::temp_directory_path() / "karvo-threads-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path folder = fs::path(pattern) / "data";
    LateHolderFileSystem disk;
    Log log;
    log.echoToStderr = false;
    FilePreferenceStoreOptions options;
    options.syncDelay = 0ms;
    options.compactBytes = 1;
    options.compactFactor = 0;
    {
        FilePreferenceStore store(folder, &log, &disk, options);
        std::optional<StoreNotice> notice;
        std::uintmax_t journalWhenStopped = 0;
        for (std::int32_t i = 1; i <= 4000 && !notice; ++i) {
            if (i == 2000) disk.otherGame = true;
            store.SetInt("Cash", i);
            store.Save();
            notice = store.TakeNotice();
            if (notice) journalWhenStopped = fs::file_size(folder / std::string(FilePreferenceStore::JournalName));
        }
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->problem, StoreProblem::HeldByOther);
        for (std::int32_t i = 0; i < 50; ++i) {
            store.SetInt("Cash", -i);
            store.Save();
        }
        store.Flush();
        EXPECT_LE(fs::file_size(folder / std::string(FilePreferenceStore::JournalName)), journalWhenStopped);
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

}  // namespace
}  // namespace engine
