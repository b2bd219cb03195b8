#pragma once
// The preference store the game keeps on disk.
//
// Why it looks like this: the game saves several times per move, so Save() must be cheap, and
// the player's coins must survive both a killed process and a power cut.
//  - Save() appends one record holding the WHOLE map (~20 keys, a few hundred bytes) to the
//    journal with a single write(2). Once write(2) returns the bytes are in the kernel's page
//    cache, which a killed process cannot take back. Whole-map records cost the same single
//    syscall as deltas, make any one valid record a complete state, and make the first save
//    after a failure write everything again without extra bookkeeping.
//  - A worker thread fdatasyncs the journal at most syncDelay after a save, so a power cut
//    loses at most that much. fsync never runs on the caller's thread.
//  - When the journal outgrows compactBytes the worker writes the newest record to a snapshot
//    (temp file, fsync, rename, fsync of the folder) and then replaces the journal the same way
//    with one holding that record, together with the next sync. A store that opens on a journal
//    already past the limit compacts it at once, without the delay: runs that end sooner than
//    the delay must not leave an ever longer journal behind. Both files then hold the state: one
//    damaged file never loses it.
//  - Loading takes the valid record with the highest generation from either file. A bad
//    record with nothing valid after it is a torn tail, normal after a crash: it is ignored and
//    cut off by the next save; so are zeros before a valid record (pages a power cut never
//    wrote). Anything else bad in the journal, a header that is not ours or of another format
//    version, or any fault in the snapshot (always written atomically, so never torn) is
//    damage: the file is renamed to <name>.damaged-<n> (never deleted), one error line is
//    logged, and the newest good state is used and rewritten. When a file cannot be kept
//    aside, nothing is written for the rest of the session rather than risk overwriting it.
//    The same holds when a file cannot be read at all: a failed read says nothing about its
//    content, which may be the newest state, so it is neither set aside nor written over.
//  - After a failed fdatasync the kernel may have dropped the dirty pages and a retried sync
//    would then succeed without them, so the whole state is rewritten to fresh files instead.
//  - Failures are logged once per kind of operation until that operation works again; the map
//    in memory is never touched by them.
//
// Files in the folder:
//   prefs.journal      header, then records appended by Save() (the header goes out with the
//                      first record, in the same write)
//   prefs.snapshot     header, then exactly one record
//   prefs.*.tmp        being written by compaction; never read
//   prefs.*.damaged-N  failed its checks; kept for the player, never read again
// All integers little-endian.
//   header  (8 bytes): magic "KVPJ" (journal) or "KVPS" (snapshot), u32 format version = 1
//   record:  magic "KVPR", u32 payload length, u32 CRC-32 (IEEE) of the length field and payload,
//            payload = u64 generation, u32 entry count, entries in key order:
//            u8 type (1 int32, 2 float, 3 string), u32 key length, key bytes (UTF-8), then
//            i32 | IEEE-754 f32 bits as u32 | u32 length + string bytes (UTF-8)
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

namespace engine {

class Log;

struct FilePreferenceStoreOptions {
    // How long saved data may sit in the page cache before the worker syncs it.
    std::chrono::milliseconds syncDelay{500};
    // Journal size past which the worker compacts it into the snapshot.
    std::uint64_t compactBytes = 64 * 1024;
};

// CRC-32 as in zlib and PNG; pass the previous result to continue over more bytes.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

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

private:
    enum class Op : unsigned { MakeFolder, Open, Write, Truncate, Sync, Rename, SyncFolder };

    void Load();
    bool KeepAside(const std::filesystem::path& path, std::string_view problem, std::string_view source);
    bool AppendLocked(std::string_view headerAndRecord, std::string_view record);
    bool EnsureFolderLocked();
    void StartWorkerLocked();
    void WorkerLoop();
    void Compact();
    bool WriteDurably(const std::filesystem::path& path, std::string_view content,
                      std::shared_ptr<WritableFile>* keepOpen);
    void Fail(Op op, const std::filesystem::path& path, IoResult result);
    void Succeeded(Op op);
    std::filesystem::path PathOf(std::string_view name) const { return folder / std::string(name); }

    const std::filesystem::path folder;
    Log* const log;
    FileSystem& fs;
    const FilePreferenceStoreOptions options;

    // Caller's thread only.
    std::map<std::string, PrefValue, std::less<>> values;
    bool unsaved = false;
    std::uint64_t generation = 0;
    std::string encoded;

    // Shared with the worker, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    bool workerRunning = false;
    bool workerFailed = false;
    bool stopping = false;
    bool syncPending = false;
    bool compactPending = false;
    bool compactAtOnce = false;  // asked for on opening: not held back by the sync delay
    bool diskDisabled = false;
    bool rewriteWanted = false;  // a sync failed: only fresh files can be trusted again
    std::shared_ptr<WritableFile> journal;
    std::uint64_t journalSize = 0;  // bytes known good; anything past them is cut before appending
    bool journalNeedsTruncate = false;
    std::string latestRecord;  // newest record handed to Save(), written or not
    std::uint64_t latestGeneration = 0;
    std::vector<std::filesystem::path> foldersToSync;

    std::atomic<unsigned> failedOps{0};  // bit per Op, set while that operation keeps failing
};

}  // namespace engine
