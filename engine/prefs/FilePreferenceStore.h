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
//  - When the journal outgrows compactFactor times the whole state (and compactBytes) the worker
//    rebuilds the newest state from its copy of the journal, writes it to a snapshot (temp file,
//    fsync, rename, fsync of the folder) and then replaces the journal the same way with one
//    holding that state, together with the next sync. Sized by the state, a compaction costs the
//    same share of what is saved whether the state is 300 bytes or 300 KB. A store that opens on a
//    journal already past the limit compacts it at once: runs that end sooner than the delay must
//    not leave an ever longer journal behind. Both files then hold the state: one damaged file
//    never loses it. A compaction writes the newest state the store holds: when the snapshot is
//    newer than the journal (a cut between the two renames), the snapshot's.
//  - Loading takes the newest good state of either file. A bad record with nothing valid after it
//    is a torn tail, normal after a crash: it is ignored and cut off by the next save; so are
//    zeros before a valid record (pages a power cut never wrote). A change record counts only on
//    top of the generation right before it: past a lost one the journal's state stays at the last
//    unbroken generation and the file is damage. So is anything else bad in the journal, a header
//    that is not ours or of another format version, any fault in the snapshot (always written
//    atomically, so never torn), a link or anything but a regular file in place
//    of either is damage: the entry is renamed to <name>.damaged-<n> (never deleted, a link's
//    target never touched), one error line is logged, and the newest good state is used and
//    rewritten. When a file cannot be kept aside, nothing is written for the rest of the session
//    rather than risk overwriting it. The same holds when a file cannot be read at all: a failed
//    read says nothing about its content, which may be the newest state.
//  - Journals say format version 3, which a build that knows only whole states or no grown texts
//    refuses as a whole (keeping it aside) instead of cutting its change records off as a torn
//    end. A journal of version 1 or 2 of an earlier build is read, takes only the records its
//    version knows and is compacted at once. A text that only grew since the last record is
//    written as what it gained: the kept game's moves grow by a letter a move.
//  - The folder and its files are the player's alone: created 0700 and 0600, and a folder or file
//    that another user owns or may write to (a link the player owns to a folder is followed) is
//    neither read nor written; the session plays on an empty store that saves nothing. The
//    player's own folder and files that others may only read are made private on the way.
//  - One store per folder: prefs.lock inside it is locked for the store's life, so only the
//    player can hold it. A second store on a locked folder reads what is there and writes nothing.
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
//   prefs.lock         empty; locked while a store has the folder
//   prefs.snapshot     header, then exactly one whole state
//   prefs.*.tmp        being written by compaction; never read, created anew each time
//   prefs.*.damaged-N  failed its checks; kept for the player, never read again
//
// The class's parts, one idea a file: FilePreferenceStore.cpp (the map and the append path),
// FileStoreLoad.cpp (recovery on load), FileStoreFolder.cpp (the folder and its lock),
// FileStoreWorker.cpp (the worker's schedule), FileStoreDurableWrite.cpp, FileStoreCompaction.cpp
// and FileStoreFailures.cpp (what a failure logs and notes).
#include <array>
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
    // The journal is compacted into the snapshot once it passes compactFactor times the size of
    // the whole state, and never while it is under compactBytes. Each compaction writes the state
    // twice, so a byte saved costs 1 + 2 / (compactFactor - 1) bytes written whatever the state's
    // size. 0 leaves compactBytes alone.
    std::uint64_t compactBytes = 64 * 1024;
    std::uint64_t compactFactor = 4;
};

using prefsfile::Crc32;

class FilePreferenceStore final : public PreferenceStore {
public:
    static constexpr std::string_view JournalName = "prefs.journal";
    static constexpr std::string_view SnapshotName = "prefs.snapshot";
    static constexpr std::string_view LockName = "prefs.lock";

    // Loads what the folder holds; a missing folder is an empty store and is created by the first
    // save. log may be null; fs null means the real file system.
    FilePreferenceStore(std::filesystem::path folder, Log* log, FileSystem* fs = nullptr,
                        FilePreferenceStoreOptions options = {});
    ~FilePreferenceStore() override;  // Flush()
    FilePreferenceStore(const FilePreferenceStore&) = delete;
    FilePreferenceStore& operator=(const FilePreferenceStore&) = delete;

    bool HasKey(std::string_view key) const override;
    std::optional<PrefValue> Get(std::string_view key) const override;
    const PrefValue* Find(std::string_view key) const override;
    void Set(std::string_view key, PrefValue value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override;

    // Saves what is unsaved, waits until everything saved survives a power cut (or its sync has
    // failed and been logged) and stops the worker. A later Save() starts it again.
    void Flush();

    const std::filesystem::path& Folder() const { return folder; }

    std::optional<StoreNotice> TakeNotice() override;
    std::uint64_t KeysVersion() const override { return keysVersion; }

private:
    enum class Op : unsigned { MakeFolder, Open, Write, Truncate, Sync, Rename, SyncFolder };

    void Load();
    bool RefusedAsNotPrivate(const std::filesystem::path& path, bool followOwnLink);
    std::uint64_t CompactionBytes() const;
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
    void MarkChanged(std::string_view key, size_t grownFrom = prefsfile::NotGrown);
    std::filesystem::path PathOf(std::string_view name) const { return folder / std::string(name); }

    const std::filesystem::path folder;
    Log* const log;
    FileSystem& fs;
    const FilePreferenceStoreOptions options;

    // Caller's thread only.
    prefsfile::ValueMap values;
    // The keys found lately, by a hash of their length and ends: the game reads the same few at
    // every sound and merge, and a map lookup compares several whole keys. An entry holds until
    // its key is erased (a map's other changes leave its iterators valid).
    struct FoundKey {
        std::string key;  // empty: nothing here
        prefsfile::ValueMap::const_iterator at;
    };
    mutable std::array<FoundKey, 16> found;
    // Drawn anew whenever a key is added or erased (the map's other changes move no value).
    std::uint64_t keysVersion = NewKeysVersion();
    prefsfile::ValueMap::const_iterator Lookup(std::string_view key) const;
    // The first changedCount: the keys set or deleted since the last written record, sorted.
    struct ChangedKey {
        std::string key;
        // The written text's length when it has only grown since, so the record holds what it gained.
        size_t grownFrom = prefsfile::NotGrown;
    };
    std::vector<ChangedKey> changed;
    size_t changedCount = 0;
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
                        // RunawayFactor times past its compaction size
    };
    enum class Worker { Stopped, Running, Stopping, CannotStart };
    static constexpr std::uint64_t RunawayFactor = 2;
    void AskLocked(Due work);
    Due due = Due::Nothing;
    Worker workerState = Worker::Stopped;
    // Written on the caller's thread only (before the worker exists, or under mutex by a save), so
    // the caller reads it freely and the worker under mutex. Never cleared.
    bool diskDisabled = false;
    bool folderChecked = false;  // caller's thread: the folder was found to be the player's alone
    bool lockFailureLogged = false;  // caller's thread
    bool rewriteWanted = false;  // a sync failed: only fresh files can be trusted again
    std::uint64_t compactions = 0;  // attempts finished
    std::shared_ptr<WritableFile> journal;
    std::string journalImage;  // the journal's good bytes, from which the worker rebuilds the state
    std::string compactionImage;  // the worker's: its copy of journalImage for a compaction
    bool journalNeedsTruncate = false;  // bytes past journalImage may be on disk
    // The journal's format version: a version-1 journal gets no change record, a version-2 one no
    // grown text, so that the builds which wrote them still read it.
    std::uint32_t journalVersion = prefsfile::JournalVersion;
    // The snapshot's state while the journal holds an older one: what a compaction must write.
    prefsfile::ParsedFile newerThanJournal;
    std::vector<std::filesystem::path> foldersToSync;
    std::shared_ptr<void> folderLock;  // caller's thread

    std::atomic<unsigned> failedOps{0};  // bit per Op, set while that operation keeps failing
    std::mutex noticeMutex;
    bool noticeGiven = false;
    std::optional<StoreNotice> notice;
};

}  // namespace engine
