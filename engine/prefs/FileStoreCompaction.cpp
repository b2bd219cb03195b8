// Compaction: the newest state written to the snapshot, then to a fresh journal.
#include "engine/prefs/FilePreferenceStore.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

using namespace prefsfile;

std::uint64_t FilePreferenceStore::CompactionBytes() const {
    const std::uint64_t state = RecordHeaderSize + StatePayloadBytes(entryBytes);
    return std::max(options.compactBytes, options.compactFactor * state);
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
    std::string& image = compactionImage;
    {
        std::lock_guard lock(mutex);
        // The folder and its lock are the caller's business: a compaction only follows a journal.
        if (diskDisabled) return;
        // Into the buffer of the last compaction, whose pages are in already: saves wait for
        // this copy. One far larger than the journal (a state that shrank) is given back.
        if (image.capacity() > 2 * journalImage.size() + (1u << 20)) image = std::string(journalImage);
        else image.assign(journalImage);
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
            // The copy grows back to the size it had by the next compaction: its buffer is kept,
            // pages already in, unless the state shrank to a small part of it.
            if (journalImage.capacity() <= 16 * content.size() + (1u << 20)) journalImage.assign(content);
            else journalImage = std::move(content);
            journalNeedsTruncate = false;
            journalVersion = JournalVersion;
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

}  // namespace engine
