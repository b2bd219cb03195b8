// Loading: the newest good state of the snapshot and the journal, and damage kept aside.
#include "engine/prefs/FilePreferenceStore.h"

#include <cerrno>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

using namespace prefsfile;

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
        keysVersion = NewKeysVersion();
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
        // A build that knows only whole states would take change records in it for a torn end, one
        // that knows changes but no grown texts would refuse the record.
        journalVersion = journalState.parsed.version;
        // Changes go on top of the journal's own state only.
        wholeNext = !journalState.parsed.haveState || journalState.parsed.generation != generation ||
                    journalVersion == WholeStatesVersion;
    }
    if (best == &snapshot && (!journalState.parsed.haveState || journalState.parsed.generation < generation)) {
        std::lock_guard lock(mutex);
        newerThanJournal = std::move(snapshot.parsed);
    }

    // A journal left long by runs that ended before the worker compacted it is compacted now: left
    // to grow it slows every start, and at last outgrows what a start reads.
    const bool journalTooLong = journalImage.size() > CompactionBytes();
    // A journal of an earlier version is rewritten in this one at once.
    // (Version 0: nothing but zeros, which the first save writes over with a header.)
    const bool journalOlder = journalState.present && !journalDamaged && journalVersion != 0 && journalVersion < JournalVersion;
    if (snapshotDamaged || journalDamaged || journalTooLong || journalOlder) {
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

}  // namespace engine
