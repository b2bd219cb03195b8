#pragma once
// The preference store the game keeps on disk.
//
// Why it looks like this: the game saves several times per move, so Save() must be cheap, and
// the player's coins must survive both a killed process and a power cut.
//  - Save() appends one record to the journal with a single write(2): the keys changed since the
//    last save, or the whole map when the journal is new or behind the state. Once write(2)
//    returns the bytes are in the kernel's page cache, which a killed process cannot take back.
//    A save costs what changed, not the size of the map.
//  - A worker thread fdatasyncs the journal at most syncDelay after a save, so a power cut
//    loses at most that much. fsync never runs on the caller's thread.
//  - When the journal outgrows compactBytes the worker rebuilds the newest state from its copy
//    of the journal, writes it to a snapshot (temp file, fsync, rename, fsync of the folder) and
//    then replaces the journal the same way with one holding that state, together with the next
//    sync. A store that opens on a journal already past the limit compacts it at once: runs that
//    end sooner than the delay must not leave an ever longer journal behind. Both files then hold
//    the state: one damaged file never loses it.
//  - Loading takes the newest good state of either file. A bad record with nothing valid after it
//    is a torn tail, normal after a crash: it is ignored and cut off by the next save; so are
//    zeros before a valid record (pages a power cut never wrote). Anything else bad in the
//    journal, a header that is not ours or of another format version, any fault in the snapshot
//    (always written atomically, so never torn), a link or anything but a regular file in place
//    of either is damage: the entry is renamed to <name>.damaged-<n> (never deleted, a link's
//    target never touched), one error line is logged, and the newest good state is used and
//    rewritten. When a file cannot be kept aside, nothing is written for the rest of the session
//    rather than risk overwriting it. The same holds when a file cannot be read at all: a failed
//    read says nothing about its content, which may be the newest state. A change record lost in
//    the middle costs only what it changed: the ones after it still apply.
//  - One store per folder: the folder is locked for the store's life. A second store on a locked
//    folder reads what is there and writes nothing.
//  - Limits: a file is read up to 64 MB (good records before that point still count), a save
//    whose whole map would be past the 16 MB a record may hold is refused and logged, and the
//    journal is compacted before an append would take it past 64 MB (the caller waits for that
//    compaction: only maps of many megabytes get there).
//  - After a failed fdatasync the kernel may have dropped the dirty pages and a retried sync
//    would then succeed without them, so the whole state is rewritten to fresh files instead.
//  - Failures are logged once per kind of operation until that operation works again; the map
//    in memory is never touched by them. The first problem of a run is also kept for the game to
//    show (TakeNotice()).
//
// Files in the folder (their format: PrefsFormat.h):
//   prefs.journal      header, then records appended by Save() (the header goes out with the
//                      first record, in the same write)
//   prefs.snapshot     header, then exactly one whole state
//   prefs.*.tmp        being written by compaction; never read, created anew each time
//   prefs.*.damaged-N  failed its checks; kept for the player, never read again
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/prefs/FileSystem.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/PrefsFormat.h"

namespace engine {

class Log;

struct FilePreferenceStoreOptions {
    // How long saved data may sit in the page cache before the worker syncs it.
    std::chrono::milliseconds syncDelay{500};
    // Journal size past which the worker compacts it into the snapshot.
    std::uint64_t compactBytes = 64 * 1024;
};

using prefsfile::Crc32;

class FilePreferenceStore final : public PreferenceStore {
public:
    static constexpr std::string_view JournalName = "prefs.journal";
    static constexpr std::string_view SnapshotName = "prefs.snapshot";

    // Loads what the folder holds; a missing folder is an empty store and is created by the first
    // save. log may be null; fs null means the real file system.
    FilePreferenceStore(std::filesystem::path folder, Log* log, FileSystem* fs = nullptr,
                        FilePreferenceStoreOptions options = {});
    ~FilePreferenceStore() override;  // Flush()
    FilePreferenceStore(const FilePreferenceStore&) = delete;
    FilePreferenceStore& operator=(const FilePreferenceStore&) = delete;

    bool HasKey(std::string_view key) const override;
    std::optional<PrefValue> Get(std::string_view key) const override;
    void Set(std::string_view key, PrefValue value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override;

    // Saves what is unsaved, waits until everything saved survives a power cut (or its sync has
    // failed and been logged) and stops the worker. A later Save() starts it again.
    void Flush();

    const std::filesystem::path& Folder() const { return folder; }

    std::optional<StoreNotice> TakeNotice() override;

private:
    enum class Op : unsigned { MakeFolder, Open, Write, Truncate, Sync, Rename, SyncFolder };

    void Load();
    bool KeepAside(const std::filesystem::path& path, std::string_view problem, std::string_view source);
    bool AppendLocked(std::string_view data);
    bool EnsureFolderLocked();
    bool LockFolderLocked();
    bool HoldFolderLocked();
    void WorkerLoop();
    void Compact();
    void CompactOnce();
    bool WriteDurably(const std::filesystem::path& path, std::string_view content,
                      std::shared_ptr<WritableFile>* keepOpen);
    void Fail(Op op, const std::filesystem::path& path, IoResult result);
    void Succeeded(Op op);
    void Notice(StoreProblem problem, std::filesystem::path where = {});
    void MarkChanged(std::string_view key);
    std::filesystem::path PathOf(std::string_view name) const { return folder / std::string(name); }

    const std::filesystem::path folder;
    Log* const log;
    FileSystem& fs;
    const FilePreferenceStoreOptions options;

    // Caller's thread only.
    prefsfile::ValueMap values;
    std::vector<std::string> changed;  // keys set or deleted since the last written record, sorted
    bool unsaved = false;
    bool wholeNext = true;  // the next record must hold the whole map: the journal is new or behind
    std::uint64_t generation = 0;  // of the newest written record
    size_t entryBytes = 0;  // what the map's entries take in a record
    bool tooLargeLogged = false;
    std::string encoded;
    std::vector<prefsfile::Change> changes;

    // Shared with the worker, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable compacted;
    std::thread worker;
    // What the worker owes the store; each includes the work of those before it, and a request
    // only ever raises it. The worker takes it all at once and leaves Nothing behind.
    enum class Due {
        Nothing,
        Sync,           // within syncDelay of the first save since the last sync
        Compaction,     // the journal outgrew compactBytes: with the sync, at most one per delay
        CompactionNow,  // not held back by the delay: found on opening, journal at its size limit or
                        // RunawayFactor times past compactBytes
    };
    enum class Worker { Stopped, Running, Stopping, CannotStart };
    static constexpr std::uint64_t RunawayFactor = 2;
    void AskLocked(Due work);
    Due due = Due::Nothing;
    Worker workerState = Worker::Stopped;
    bool diskDisabled = false;  // set before the worker exists, or on the caller's thread while it is stopped
    bool rewriteWanted = false;  // a sync failed: only fresh files can be trusted again
    std::uint64_t compactions = 0;  // attempts finished
    std::shared_ptr<WritableFile> journal;
    std::string journalImage;  // the journal's good bytes, from which the worker rebuilds the state
    bool journalNeedsTruncate = false;  // bytes past journalImage may be on disk
    std::vector<std::filesystem::path> foldersToSync;
    std::shared_ptr<void> folderLock;

    std::atomic<unsigned> failedOps{0};  // bit per Op, set while that operation keeps failing
    std::mutex noticeMutex;
    bool noticeGiven = false;
    std::optional<StoreNotice> notice;
};

}  // namespace engine
