#include "engine/prefs/FilePreferenceStore.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <mutex>
#include <utility>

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

namespace {
size_t FoundSlot(std::string_view key) {
    auto at = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(key[i])); };
    return (key.size() * 7 + at(0) * 3 + at(key.size() - 1) + at(key.size() / 2) * 5) % 16;
}
}  // namespace

prefsfile::ValueMap::const_iterator FilePreferenceStore::Lookup(std::string_view key) const {
    if (key.empty()) return values.find(key);
    FoundKey& slot = found[FoundSlot(key)];
    if (slot.key == key) return slot.at;
    auto it = values.find(key);
    if (it != values.end()) slot = {it->first, it};
    return it;
}

bool FilePreferenceStore::HasKey(std::string_view key) const { return Lookup(key) != values.end(); }

std::optional<PrefValue> FilePreferenceStore::Get(std::string_view key) const {
    auto it = Lookup(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

const PrefValue* FilePreferenceStore::Find(std::string_view key) const {
    auto it = Lookup(key);
    return it == values.end() ? nullptr : &it->second;
}

void FilePreferenceStore::MarkChanged(std::string_view key, size_t grownFrom) {
    unsaved = true;
    if (wholeNext) return;
    const auto end = changed.begin() + static_cast<std::ptrdiff_t>(changedCount);
    auto at = std::lower_bound(changed.begin(), end, key, [](const ChangedKey& c, std::string_view k) { return c.key < k; });
    if (at != end && at->key == key) {
        // Grown again, it still starts with the written text; any other change needs it whole.
        if (grownFrom == NotGrown) at->grownFrom = NotGrown;
        return;
    }
    const auto place = at - changed.begin();
    // The strings past the count are those of earlier saves, kept for their buffers: the same
    // few keys change at every move.
    if (changedCount == changed.size()) changed.emplace_back();
    changed[changedCount].key.assign(key);
    changed[changedCount].grownFrom = grownFrom;
    const auto last = changed.begin() + static_cast<std::ptrdiff_t>(changedCount);
    std::rotate(changed.begin() + place, last, last + 1);
    ++changedCount;
}

void FilePreferenceStore::Set(std::string_view key, PrefValue value) {
    auto it = values.find(key);
    if (it == values.end()) {
        entryBytes += EntryBytes(key, &value);
        values.emplace(std::string(key), std::move(value));
        keysVersion = NewKeysVersion();
    } else {
        if (SameValue(it->second, value)) return;
        entryBytes = entryBytes - EntryBytes(key, &it->second) + EntryBytes(key, &value);
        it->second = std::move(value);
    }
    MarkChanged(key);
}

void FilePreferenceStore::SetString(std::string_view key, std::string_view value) {
    // The kept game's texts are written with every move: a text in place takes the new one into
    // its own buffer.
    auto it = values.find(key);
    auto* text = it == values.end() ? nullptr : std::get_if<std::string>(&it->second);
    if (!text) return Set(key, std::string(value));
    if (*text == value) return;
    // The kept game's moves grow by a letter a move: the journal takes only the letter.
    const size_t grownFrom = value.size() > text->size() && value.starts_with(*text) ? text->size() : NotGrown;
    entryBytes = entryBytes - text->size() + value.size();
    if (grownFrom != NotGrown) text->append(value.substr(grownFrom));
    else text->assign(value);
    MarkChanged(key, grownFrom);
}

void FilePreferenceStore::DeleteKey(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return;
    entryBytes -= EntryBytes(key, &it->second);
    if (!key.empty())
        if (FoundKey& slot = found[FoundSlot(key)]; slot.key == key) slot.key.clear();
    values.erase(it);
    keysVersion = NewKeysVersion();
    MarkChanged(key);
}

void FilePreferenceStore::DeleteAll() {
    if (values.empty()) return;
    values.clear();
    keysVersion = NewKeysVersion();
    for (FoundKey& slot : found) slot.key.clear();
    entryBytes = 0;
    changedCount = 0;
    unsaved = wholeNext = true;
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
    bool written = false;
    bool notify = false;
    {
        // One hold of the lock a save: the record is built beside the journal it goes to.
        std::unique_lock lock(mutex);
        // A new journal is of this build's version, whatever the one it replaces was.
        const std::uint32_t version = journalImage.empty() ? JournalVersion : journalVersion;
        const bool whole = wholeNext || journalImage.empty() || version == WholeStatesVersion;
        if (journalImage.empty()) encoded = Header(JournalMagic);
        if (whole) {
            EncodeState(encoded, next, values);
        } else {
            changes.clear();
            for (size_t i = 0; i < changedCount; ++i) {
                const std::string& key = changed[i].key;
                auto it = values.find(key);
                changes.push_back({key, it == values.end() ? nullptr : &it->second,
                                   version >= GrownTextsVersion ? changed[i].grownFrom : NotGrown});
            }
            EncodeChanges(encoded, next, changes);
        }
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
        if (written) journalVersion = version;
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
        changedCount = 0;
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

}  // namespace engine
