#include "engine/prefs/FilePreferenceStore.h"

#include <algorithm>
#include <utility>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

using namespace prefsfile;

bool SameValue(const PrefValue& a, const PrefValue& b) {
    // Bitwise for floats, so that -0.0 after 0.0 counts as a change and NaN does not.
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

std::filesystem::path NormalFolder(std::filesystem::path folder) {
    folder = folder.lexically_normal();
    if (!folder.empty() && !folder.has_filename()) folder = folder.parent_path();
    return folder;
}

std::string_view Verb(unsigned op) {
    static constexpr std::string_view verbs[] = {"create the folder", "open",    "write",          "cut the torn end off",
                                                 "sync",              "replace", "sync the folder"};
    return op < std::size(verbs) ? verbs[op] : "use";
}


StoreProblem ProblemOf(int error) {
    if (error == ENOSPC || error == EDQUOT) return StoreProblem::DiskFull;
    if (error == EROFS || error == EACCES || error == EPERM) return StoreProblem::ReadOnly;
    return StoreProblem::CannotWrite;
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path folderPath, Log* logTo, FileSystem* fileSystem,
                                         FilePreferenceStoreOptions storeOptions)
    : folder(NormalFolder(std::move(folderPath))),
      log(logTo),
      fs(fileSystem ? *fileSystem : PosixFileSystem()),
      options(storeOptions) {
    Load();
}

FilePreferenceStore::~FilePreferenceStore() { Flush(); }

bool FilePreferenceStore::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

std::optional<PrefValue> FilePreferenceStore::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

const PrefValue* FilePreferenceStore::Find(std::string_view key) const {
    auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

void FilePreferenceStore::MarkChanged(std::string_view key) {
    unsaved = true;
    if (wholeNext) return;
    auto at = std::lower_bound(changed.begin(), changed.end(), key);
    if (at == changed.end() || *at != key) changed.emplace(at, key);
}

void FilePreferenceStore::Set(std::string_view key, PrefValue value) {
    auto it = values.find(key);
    if (it == values.end()) {
        entryBytes += EntryBytes(key, &value);
        values.emplace(std::string(key), std::move(value));
    } else {
        if (SameValue(it->second, value)) return;
        entryBytes = entryBytes - EntryBytes(key, &it->second) + EntryBytes(key, &value);
        it->second = std::move(value);
    }
    MarkChanged(key);
}

void FilePreferenceStore::DeleteKey(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return;
    entryBytes -= EntryBytes(key, &it->second);
    values.erase(it);
    MarkChanged(key);
}

void FilePreferenceStore::DeleteAll() {
    if (values.empty()) return;
    values.clear();
    entryBytes = 0;
    changed.clear();
    unsaved = wholeNext = true;
}

std::optional<StoreNotice> FilePreferenceStore::TakeNotice() {
    std::lock_guard lock(noticeMutex);
    std::optional<StoreNotice> taken;
    taken.swap(notice);
    return taken;
}

void FilePreferenceStore::Notice(StoreProblem problem, std::filesystem::path where) {
    std::lock_guard lock(noticeMutex);
    if (noticeGiven) return;
    noticeGiven = true;
    notice = StoreNotice{problem, (where.empty() ? folder : where).string()};
}

void FilePreferenceStore::Load() {
    if (folder.empty()) {
        if (log) log->Error("preferences: no folder given; preferences are kept in memory only");
        diskDisabled = true;
        return;
    }
    if (fs.Exists(folder)) {
        // Another user who may change the folder or its files could plant a state there or swap ours.
        if (RefusedAsNotPrivate(folder, true)) return;
        folderChecked = true;
        for (std::string_view name : {SnapshotName, JournalName})
            if (RefusedAsNotPrivate(PathOf(name), false)) return;
        // One game per folder: a second one would write over the first one's saves.
        if (!LockFolderLocked()) diskDisabled = true;
    }

    struct FileState {
        bool present = false;
        ParsedFile parsed;
        std::string readError;  // reading failed, which says nothing about the content
        size_t size = 0;
    };
    FileState snapshot, journalState;
    std::string bytes;
    auto read = [&](std::string_view name, FileState& state, ParsedFile (*parse)(std::string_view)) {
        IoResult result = fs.ReadAll(PathOf(name), bytes, MaxFileBytes);
        // A read error can be passing; failing for good costs the whole session's saving.
        auto lasting = [](int error) {
            return error == ENOENT || error == EFBIG || error == ELOOP || error == EISDIR || error == EINVAL;
        };
        for (int retry = 0; retry < 2 && !result.Ok() && !lasting(result.error); ++retry)
            result = fs.ReadAll(PathOf(name), bytes, MaxFileBytes);
        if (result.error == ENOENT) return;
        state.present = true;
        state.size = bytes.size();
        if (result.Ok() || result.error == EFBIG) state.parsed = parse(bytes);
        if (result.error == EFBIG) {
            // What fits in the limit still counts; the rest is damage.
            state.parsed.problem = "it is larger than any preferences file (" + std::to_string(MaxFileBytes >> 20) +
                                   " MB); what its first part holds is used";
        } else if (result.error == ELOOP) {
            state.parsed.problem = "it is a symbolic link, which is never followed";
        } else if (result.error == EISDIR || result.error == EINVAL) {
            state.parsed.problem = "it is not a regular file";
        } else if (!result.Ok()) {
            state.readError = result.Message();
        }
    };
    read(SnapshotName, snapshot, ParseSnapshot);
    read(JournalName, journalState, ParseJournal);

    const FileState* best = nullptr;
    if (snapshot.parsed.haveState) best = &snapshot;
    if (journalState.parsed.haveState && (!best || journalState.parsed.generation > best->parsed.generation))
        best = &journalState;
    std::string source = "no good copy is left, starting empty";
    if (best) {
        values = best->parsed.values;
        generation = best->parsed.generation;
        for (const auto& [key, value] : values) entryBytes += EntryBytes(key, &value);
        source = "using the state saved in " + std::string(best == &snapshot ? SnapshotName : JournalName);
    }

    if (diskDisabled) {
        if (log)
            log->Error("preferences: another running game holds " + folder.string() +
                       "; this one plays on what is saved there and saves nothing");
        Notice(StoreProblem::HeldByOther);
        return;
    }

    // A file that could not be read may hold the newest state: it stays as it is, untouched by
    // this session, which runs on what could be read and writes nothing.
    if (!snapshot.readError.empty() || !journalState.readError.empty()) {
        if (log) {
            std::string unread;
            for (const auto& [state, name] : {std::pair{&snapshot, SnapshotName}, std::pair{&journalState, JournalName}})
                if (!state->readError.empty())
                    unread += (unread.empty() ? "" : " and ") + PathOf(name).string() + " (" + state->readError + ")";
            log->Error("preferences: cannot read " + unread + "; nothing is saved this session so that the files stay "
                       "as they are; " + (best ? source : std::string("the game starts empty for now")));
        }
        Notice(StoreProblem::CannotRead);
        diskDisabled = true;
        return;
    }

    bool snapshotDamaged = !snapshot.parsed.problem.empty();
    bool journalDamaged = !journalState.parsed.problem.empty();
    if (snapshotDamaged && !KeepAside(PathOf(SnapshotName), snapshot.parsed.problem, source)) diskDisabled = true;
    if (journalDamaged && !KeepAside(PathOf(JournalName), journalState.parsed.problem, source)) diskDisabled = true;
    if (snapshotDamaged || journalDamaged) Notice(StoreProblem::SetAside);
    if (diskDisabled) return;

    if (journalState.present && !journalDamaged) {
        journalImage = bytes.substr(0, journalState.parsed.validEnd);
        journalNeedsTruncate = journalState.size != journalState.parsed.validEnd;
        // A build that knows only whole states would take change records in it for a torn end.
        journalWholeOnly = journalState.parsed.version == WholeStatesVersion;
        // Changes go on top of the journal's own state only.
        wholeNext = !journalState.parsed.haveState || journalState.parsed.generation != generation || journalWholeOnly;
    }
    if (best == &snapshot && (!journalState.parsed.haveState || journalState.parsed.generation < generation)) {
        std::lock_guard lock(mutex);
        newerThanJournal = std::move(snapshot.parsed);
    }

    // A journal left long by runs that ended before the worker compacted it is compacted now: left
    // to grow it slows every start, and at last outgrows what a start reads.
    const bool journalTooLong = journalImage.size() > CompactionBytes();
    if (snapshotDamaged || journalDamaged || journalTooLong || journalWholeOnly) {
        // The journal that held the state is now aside: a fresh one must hold it at once.
        if (journalDamaged) {
            unsaved = wholeNext = true;
            Save();
        }
        std::lock_guard lock(mutex);
        AskLocked(Due::CompactionNow);
    }
    wake.notify_one();
}

bool FilePreferenceStore::RefusedAsNotPrivate(const std::filesystem::path& path, bool followOwnLink) {
    std::string unsafe;
    IoResult result = fs.CheckPrivate(path, followOwnLink, unsafe);
    if (result.Ok() && unsafe.empty()) return false;
    if (log)
        log->Error("preferences: " + path.string() + " is not the player's alone (" +
                   (unsafe.empty() ? "it cannot be checked: " + result.Message() : unsafe) +
                   "); nothing in " + folder.string() + " is read or saved this session");
    Notice(StoreProblem::CannotRead);
    diskDisabled = true;
    return true;
}

std::uint64_t FilePreferenceStore::CompactionBytes() const {
    const std::uint64_t state = RecordHeaderSize + StatePayloadBytes(entryBytes);
    return std::max(options.compactBytes, options.compactFactor * state);
}

bool FilePreferenceStore::LockFolderLocked() {
    if (folderLock) return true;
    IoResult result = fs.LockFile(PathOf(LockName), folderLock);
    if (result.Ok()) return true;
    folderLock.reset();
    // A folder that can't be written has no lock file; its saves report the failure themselves.
    const bool readOnly = ProblemOf(result.error) == StoreProblem::ReadOnly;
    if (result.error != EWOULDBLOCK && !readOnly && !std::exchange(lockFailureLogged, true) && log)
        log->Error("preferences: cannot lock " + folder.string() + " (" + result.Message() +
                   "); saving goes on without the lock");
    // Only another holder stops saving; a folder that can't be locked at all is still ours.
    return result.error != EWOULDBLOCK;
}

bool FilePreferenceStore::KeepAside(const std::filesystem::path& path, std::string_view problem,
                                    std::string_view source) {
    std::filesystem::path aside;
    IoResult result {EEXIST};
    for (int n = 1; n <= 1000; ++n) {
        aside = path;
        aside += ".damaged-" + std::to_string(n);
        if (fs.Exists(aside)) continue;
        result = fs.Rename(path, aside);
        break;
    }
    if (log) {
        std::string text = "preferences: " + path.string() + " cannot be used (" + std::string(problem) + "); ";
        if (result.Ok())
            text += "kept it as " + aside.filename().string() + ", " + std::string(source);
        else
            text += "could not keep it aside (" + result.Message() + "), so nothing is saved this session; " +
                    std::string(source);
        log->Error(text);
    }
    return result.Ok();
}

void FilePreferenceStore::Save() {
    if (!unsaved || diskDisabled || DeferredToBatch()) return;
    if (StatePayloadBytes(entryBytes) > MaxPayloadBytes) {
        // No reader would take it: the last good state on disk is worth more than this one.
        if (!tooLargeLogged && log)
            log->Error("preferences: the data to save takes " + std::to_string(StatePayloadBytes(entryBytes)) +
                       " bytes, more than the " + std::to_string(MaxPayloadBytes >> 20) +
                       " MB a store holds; nothing is saved until it is smaller (not reported again)");
        tooLargeLogged = true;
        Notice(StoreProblem::TooLarge);
        return;
    }
    const std::uint64_t next = generation + 1;
    const std::uint64_t compactAt = CompactionBytes();
    encoded.clear();
    bool whole = wholeNext;
    {
        std::lock_guard lock(mutex);
        whole = whole || journalImage.empty() || journalWholeOnly;
        if (journalImage.empty()) encoded = Header(JournalMagic);
    }
    if (whole) {
        EncodeState(encoded, next, values);
    } else {
        changes.clear();
        for (const std::string& key : changed) {
            auto it = values.find(key);
            changes.push_back({key, it == values.end() ? nullptr : &it->second});
        }
        EncodeChanges(encoded, next, changes);
    }
    bool written = false;
    bool notify = false;
    {
        std::unique_lock lock(mutex);
        // Rare, with maps of many megabytes only: the journal must stay within what a start reads.
        if (journalImage.size() + encoded.size() > MaxFileBytes && !journalImage.empty()) {
            std::uint64_t seen = compactions;
            AskLocked(Due::CompactionNow);
            if (workerState == Worker::Running) {
                wake.notify_one();
                compacted.wait(lock, [&] { return compactions != seen; });
            }
        }
        if (journalImage.size() + encoded.size() <= MaxFileBytes || journalImage.empty()) written = AppendLocked(encoded);
        const Due before = due;
        if (written) AskLocked(Due::Sync);
        if (journalImage.size() > compactAt || rewriteWanted) AskLocked(Due::Compaction);
        // Saves far quicker than the delay (a script, a bot) must not grow the journal and its copy
        // in memory without end: at twice the limit, the compaction goes at once.
        if (journalImage.size() > RunawayFactor * compactAt) AskLocked(Due::CompactionNow);
        notify = due != before;
    }
    if (notify) wake.notify_one();
    if (written) {
        generation = next;
        unsaved = wholeNext = false;
        changed.clear();
    }
}

bool FilePreferenceStore::AppendLocked(std::string_view data) {
    // Where the folder could not be locked, each save tries again: another game may have come.
    if ((!journal || !folderLock) && !EnsureFolderLocked()) return false;
    if (!journal) {
        std::unique_ptr<WritableFile> file;
        IoResult result = fs.OpenAppend(PathOf(JournalName), file);
        if (!result.Ok()) {
            Fail(Op::Open, PathOf(JournalName), result);
            return false;
        }
        Succeeded(Op::Open);
        journal = std::move(file);
        if (journalImage.empty()) foldersToSync.push_back(folder);
    }
    if (journalNeedsTruncate) {
        IoResult result = journal->Truncate(journalImage.size());
        if (!result.Ok()) {
            Fail(Op::Truncate, PathOf(JournalName), result);
            return false;
        }
        Succeeded(Op::Truncate);
        journalNeedsTruncate = false;
    }
    IoResult result = journal->Append(data);
    if (!result.Ok()) {
        // Part of the record may have landed; it is cut off before the next append.
        journalNeedsTruncate = true;
        Fail(Op::Write, PathOf(JournalName), result);
        return false;
    }
    Succeeded(Op::Write);
    journalImage.append(data);
    return true;
}

bool FilePreferenceStore::EnsureFolderLocked() {
    if (!fs.Exists(folder)) {
        std::vector<std::filesystem::path> missing;
        for (std::filesystem::path p = folder; !p.empty() && !fs.Exists(p); p = p.parent_path()) {
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        IoResult result = fs.CreateDirectories(folder);
        if (!result.Ok()) {
            Fail(Op::MakeFolder, folder, result);
            return false;
        }
        Succeeded(Op::MakeFolder);
        for (const auto& created : missing) {
            std::filesystem::path parent = created.parent_path();
            foldersToSync.push_back(parent.empty() ? "." : parent);
        }
    }
    // Whoever made the folder first, since the start or a moment ago, may not be the player.
    if (!folderChecked) {
        if (RefusedAsNotPrivate(folder, true)) return false;
        folderChecked = true;
    }
    return HoldFolderLocked();
}

bool FilePreferenceStore::HoldFolderLocked() {
    if (folderLock || LockFolderLocked()) return true;
    // Another game made the folder first. Only the first save gets here, before the worker.
    if (log) log->Error("preferences: another running game holds " + folder.string() + "; this one saves nothing");
    Notice(StoreProblem::HeldByOther);
    diskDisabled = true;
    return false;
}

void FilePreferenceStore::AskLocked(Due work) {
    due = std::max(due, work);
    if (workerState == Worker::Running || workerState == Worker::Stopping) return;
    try {
        worker = std::thread([this] { WorkerLoop(); });
        workerState = Worker::Running;
    } catch (const std::system_error& error) {
        // Saves still survive a kill without it; only the syncs wait for a later save.
        if (workerState != Worker::CannotStart && log)
            log->Error(std::string("preferences: cannot start the sync thread: ") + error.what());
        workerState = Worker::CannotStart;
    }
}

void FilePreferenceStore::Flush() {
    Save();
    {
        std::lock_guard lock(mutex);
        if (rewriteWanted && !diskDisabled) AskLocked(Due::CompactionNow);
        if (workerState != Worker::Running) return;
        workerState = Worker::Stopping;
    }
    wake.notify_all();
    worker.join();
    std::lock_guard lock(mutex);
    workerState = Worker::Stopped;
}

void FilePreferenceStore::WorkerLoop() {
    std::unique_lock lock(mutex);
    auto stopping = [&] { return workerState == Worker::Stopping; };
    while (true) {
        wake.wait(lock, [&] { return stopping() || due != Due::Nothing; });
        // Saves that come while waiting share one sync, and a compaction asked for meanwhile
        // waits with them: while playing, at most one every delay.
        if (due != Due::CompactionNow && !stopping())
            wake.wait_for(lock, options.syncDelay, [&] { return stopping() || due == Due::CompactionNow; });
        const Due work = std::exchange(due, Due::Nothing);
        bool doCompact = work >= Due::Compaction;
        std::shared_ptr<WritableFile> file = journal;
        std::vector<std::filesystem::path> folders;
        folders.swap(foldersToSync);
        lock.unlock();

        if (work >= Due::Sync && file) {
            IoResult result = file->Sync();
            if (result.Ok()) {
                Succeeded(Op::Sync);
            } else {
                Fail(Op::Sync, PathOf(JournalName), result);
                doCompact = true;
                std::lock_guard relock(mutex);
                rewriteWanted = true;
            }
        }
        std::vector<std::filesystem::path> retry;
        for (const auto& path : folders) {
            IoResult result = fs.SyncDirectory(path);
            if (result.Ok()) {
                Succeeded(Op::SyncFolder);
            } else {
                Fail(Op::SyncFolder, path, result);
                retry.push_back(path);
            }
        }
        if (doCompact) Compact();

        lock.lock();
        foldersToSync.insert(foldersToSync.end(), retry.begin(), retry.end());
        if (stopping() && due == Due::Nothing) break;
    }
}

bool FilePreferenceStore::WriteDurably(const std::filesystem::path& path, std::string_view content,
                                       std::shared_ptr<WritableFile>* keepOpen) {
    std::unique_ptr<WritableFile> file;
    IoResult result = fs.CreateTruncated(path, file);
    if (!result.Ok()) {
        Fail(Op::Open, path, result);
        return false;
    }
    Succeeded(Op::Open);
    Op failed = Op::Write;
    result = file->Append(content);
    if (result.Ok()) {
        Succeeded(Op::Write);
        failed = Op::Sync;
        result = file->Sync();
    }
    if (!result.Ok()) {
        Fail(failed, path, result);
        file.reset();
        (void)fs.Remove(path);
        return false;
    }
    if (keepOpen) *keepOpen = std::move(file);
    return true;
}

void FilePreferenceStore::Compact() {
    CompactOnce();
    {
        std::lock_guard lock(mutex);
        ++compactions;
    }
    compacted.notify_all();
}

void FilePreferenceStore::CompactOnce() {
    std::string image;
    {
        std::lock_guard lock(mutex);
        // The folder and its lock are the caller's business: a compaction only follows a journal.
        if (diskDisabled) return;
        image = journalImage;
    }
    // The newest state, rebuilt here rather than on every save.
    ParsedFile state = ParseJournal(image);
    {
        std::lock_guard lock(mutex);
        if (newerThanJournal.haveState && state.problem.empty() &&
            (!state.haveState || newerThanJournal.generation > state.generation)) {
            state.values = newerThanJournal.values;
            state.generation = newerThanJournal.generation;
            state.haveState = true;
        }
    }
    if (!state.haveState || !state.problem.empty()) {
        if (!image.empty() && log)
            log->Error("preferences: the journal's own copy cannot be read back (" + state.problem +
                       "); it is not compacted");
        return;
    }
    std::string record;
    EncodeState(record, state.generation, state.values);

    std::filesystem::path snapshotPath = PathOf(SnapshotName);
    std::filesystem::path journalPath = PathOf(JournalName);
    std::filesystem::path snapshotTemp = snapshotPath;
    snapshotTemp += ".tmp";
    std::filesystem::path journalTemp = journalPath;
    journalTemp += ".tmp";

    // The snapshot must be on disk before the journal that holds the same state is replaced.
    if (!WriteDurably(snapshotTemp, Header(SnapshotMagic) + record, nullptr)) return;
    IoResult result = fs.Rename(snapshotTemp, snapshotPath);
    if (!result.Ok()) {
        Fail(Op::Rename, snapshotPath, result);
        (void)fs.Remove(snapshotTemp);
        return;
    }
    Succeeded(Op::Rename);
    result = fs.SyncDirectory(folder);
    if (!result.Ok()) {
        Fail(Op::SyncFolder, folder, result);
        return;
    }
    Succeeded(Op::SyncFolder);

    std::string content = Header(JournalMagic) + record;
    std::shared_ptr<WritableFile> fresh;
    if (!WriteDurably(journalTemp, content, &fresh)) return;
    bool replaced = false;
    {
        std::lock_guard lock(mutex);
        // Saves made meanwhile went to the old journal; they follow the state in the new one.
        std::string_view since = std::string_view(journalImage).substr(std::min(image.size(), journalImage.size()));
        bool behind = !since.empty();
        if (behind) {
            result = fresh->Append(since);
            if (!result.Ok()) Fail(Op::Write, journalTemp, result);
            content.append(since);
        }
        if (result.Ok()) {
            result = fs.Rename(journalTemp, journalPath);
            if (!result.Ok()) Fail(Op::Rename, journalPath, result);
        }
        if (result.Ok()) {
            Succeeded(Op::Rename);
            journal = std::move(fresh);
            journalImage = std::move(content);
            journalNeedsTruncate = false;
            journalWholeOnly = false;
            newerThanJournal = {};
            rewriteWanted = false;
            if (behind) due = std::max(due, Due::Sync);
            replaced = true;
        }
    }
    if (!replaced) {
        fresh.reset();
        (void)fs.Remove(journalTemp);
        return;
    }
    result = fs.SyncDirectory(folder);
    if (result.Ok()) {
        Succeeded(Op::SyncFolder);
    } else {
        Fail(Op::SyncFolder, folder, result);
        std::lock_guard lock(mutex);
        foldersToSync.push_back(folder);
    }
}

void FilePreferenceStore::Fail(Op op, const std::filesystem::path& path, IoResult result) {
    unsigned bit = 1u << static_cast<unsigned>(op);
    if (failedOps.fetch_or(bit) & bit) return;
    Notice(ProblemOf(result.error));
    if (log)
        log->Error("preferences: cannot " + std::string(Verb(static_cast<unsigned>(op))) + " " + path.string() + ": " +
                   result.Message() + "; the preferences stay in memory and saving is retried (not reported again "
                   "until it works)");
}

void FilePreferenceStore::Succeeded(Op op) {
    unsigned bit = 1u << static_cast<unsigned>(op);
    if (!(failedOps.load(std::memory_order_relaxed) & bit)) return;
    if ((failedOps.fetch_and(~bit) & bit) && log)
        log->Info("preferences: " + std::string(Verb(static_cast<unsigned>(op))) + " works again in " + folder.string());
}

}  // namespace engine
