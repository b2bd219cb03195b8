#include "engine/prefs/FilePreferenceStore.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr std::string_view JournalMagic = "KVPJ";
constexpr std::string_view SnapshotMagic = "KVPS";
constexpr std::string_view RecordMagic = "KVPR";
constexpr std::uint32_t FormatVersion = 1;
constexpr size_t HeaderSize = 8;
constexpr size_t RecordHeaderSize = 12;
// Far above any real map; a length past these is garbage, not a reason to allocate.
constexpr std::uint32_t MaxPayloadBytes = 16u << 20;
constexpr std::uint64_t MaxFileBytes = 64u << 20;

constexpr std::uint8_t TypeInt = 1;
constexpr std::uint8_t TypeFloat = 2;
constexpr std::uint8_t TypeString = 3;

using ValueMap = std::map<std::string, PrefValue, std::less<>>;

// Slicing by 8 over plain arrays: Save() checksums the whole map every time, and the checksum
// should stay cheap in unoptimised builds too.
struct CrcTableSet {
    std::uint32_t t[8][256];
};

constexpr CrcTableSet CrcTables = [] {
    CrcTableSet tables {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables.t[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (size_t i = 0; i < 256; ++i)
            tables.t[k][i] = (tables.t[k - 1][i] >> 8) ^ tables.t[0][tables.t[k - 1][i] & 0xFF];
    return tables;
}();

char* PutU32(char* at, std::uint32_t v) {
    at[0] = static_cast<char>(v);
    at[1] = static_cast<char>(v >> 8);
    at[2] = static_cast<char>(v >> 16);
    at[3] = static_cast<char>(v >> 24);
    return at + 4;
}

char* PutBytes(char* at, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

void PutU32(std::string& out, std::uint32_t v) {
    char bytes[4];
    PutU32(bytes, v);
    out.append(bytes, 4);
}

std::uint32_t GetU32(std::string_view bytes, size_t at) {
    auto b = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

std::string Header(std::string_view magic) {
    std::string header(magic);
    PutU32(header, FormatVersion);
    return header;
}

// Sized first and filled through a pointer: this runs on every Save().
void EncodeRecord(std::string& out, std::uint64_t generation, const ValueMap& values) {
    size_t size = RecordHeaderSize + 8 + 4;
    for (const auto& [key, value] : values) {
        size += 1 + 4 + key.size() + 4;
        if (const auto* s = std::get_if<std::string>(&value)) size += s->size();
    }
    size_t start = out.size();
    out.resize(start + size);
    char* record = out.data() + start;
    char* at = PutBytes(record, RecordMagic);
    at = PutU32(at, static_cast<std::uint32_t>(size - RecordHeaderSize));
    at += 4;  // checksum, once the payload is there
    at = PutU32(at, static_cast<std::uint32_t>(generation));
    at = PutU32(at, static_cast<std::uint32_t>(generation >> 32));
    at = PutU32(at, static_cast<std::uint32_t>(values.size()));
    for (const auto& [key, value] : values) {
        const auto* text = std::get_if<std::string>(&value);
        *at++ = static_cast<char>(text ? TypeString : std::holds_alternative<float>(value) ? TypeFloat : TypeInt);
        at = PutU32(at, static_cast<std::uint32_t>(key.size()));
        at = PutBytes(at, key);
        if (text) {
            at = PutU32(at, static_cast<std::uint32_t>(text->size()));
            at = PutBytes(at, *text);
        } else if (const auto* f = std::get_if<float>(&value)) {
            at = PutU32(at, std::bit_cast<std::uint32_t>(*f));
        } else {
            at = PutU32(at, static_cast<std::uint32_t>(std::get<std::int32_t>(value)));
        }
    }
    std::string_view bytes(record, size);
    PutU32(record + 8, Crc32(bytes.substr(RecordHeaderSize), Crc32(bytes.substr(4, 4))));
}

struct Record {
    std::uint64_t generation = 0;
    ValueMap values;
    size_t end = 0;
};

enum class RecordStatus { Ok, Bad, Unreadable };

class Reader {
public:
    explicit Reader(std::string_view data) : bytes(data) {}

    bool Take(size_t n, std::string_view& out) {
        if (!ok || bytes.size() - at < n) return ok = false;
        out = bytes.substr(at, n);
        at += n;
        return true;
    }
    std::uint32_t U32() {
        std::string_view b;
        return Take(4, b) ? GetU32(b, 0) : 0;
    }
    std::uint8_t U8() {
        std::string_view b;
        return Take(1, b) ? static_cast<std::uint8_t>(b[0]) : 0;
    }
    bool AtEnd() const { return at == bytes.size(); }

    bool ok = true;

private:
    std::string_view bytes;
    size_t at = 0;
};

// Bad: incomplete or checksum mismatch, what a torn write leaves. Unreadable: the checksum
// holds but the content does not parse, which only a bug or a newer writer produces.
RecordStatus DecodeRecord(std::string_view bytes, size_t at, Record& record) {
    if (bytes.size() - at < RecordHeaderSize || bytes.substr(at, 4) != RecordMagic) return RecordStatus::Bad;
    std::uint32_t length = GetU32(bytes, at + 4);
    if (length > MaxPayloadBytes || length > bytes.size() - at - RecordHeaderSize) return RecordStatus::Bad;
    std::string_view payload = bytes.substr(at + RecordHeaderSize, length);
    if (Crc32(payload, Crc32(bytes.substr(at + 4, 4))) != GetU32(bytes, at + 8)) return RecordStatus::Bad;

    record = {};
    record.end = at + RecordHeaderSize + length;
    Reader reader(payload);
    std::string_view part;
    reader.Take(8, part);
    if (reader.ok) record.generation = GetU32(part, 0) | static_cast<std::uint64_t>(GetU32(part, 4)) << 32;
    std::uint32_t count = reader.U32();
    for (std::uint32_t i = 0; i < count && reader.ok; ++i) {
        std::uint8_t type = reader.U8();
        std::string_view key;
        reader.Take(reader.U32(), key);
        PrefValue value;
        if (type == TypeInt) {
            value = static_cast<std::int32_t>(reader.U32());
        } else if (type == TypeFloat) {
            value = std::bit_cast<float>(reader.U32());
        } else if (type == TypeString) {
            std::string_view text;
            reader.Take(reader.U32(), text);
            value = std::string(text);
        } else {
            return RecordStatus::Unreadable;
        }
        if (!reader.ok) break;
        // Keys are written in order, so anything else means the record was not written by us.
        if (!record.values.empty() && !(record.values.rbegin()->first < key)) return RecordStatus::Unreadable;
        record.values.emplace_hint(record.values.end(), std::string(key), std::move(value));
    }
    if (!reader.ok || !reader.AtEnd()) return RecordStatus::Unreadable;
    return RecordStatus::Ok;
}

bool AllZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

struct FileState {
    bool present = false;
    bool haveRecord = false;
    Record best;
    std::string problem;  // set when the file is damaged
    std::string readError;  // set when reading it failed, which says nothing about its content
    size_t validEnd = 0;  // journal: end of the last good record, where the next one goes
    size_t size = 0;
};

void Take(FileState& state, Record& record) {
    if (!state.haveRecord || record.generation > state.best.generation) state.best = std::move(record);
    state.haveRecord = true;
}

std::string VersionProblem(std::string_view bytes) {
    return "it has format version " + std::to_string(GetU32(bytes, 4)) + " but this build reads version " +
           std::to_string(FormatVersion);
}

// The first position at or after `from` where a record with a valid checksum starts.
size_t NextRecord(std::string_view bytes, size_t from) {
    for (size_t at = from; (at = bytes.find(RecordMagic, at)) != std::string_view::npos; ++at) {
        Record probe;
        if (DecodeRecord(bytes, at, probe) != RecordStatus::Bad) return at;
    }
    return std::string_view::npos;
}

void ParseJournal(std::string_view bytes, FileState& state) {
    std::string header = Header(JournalMagic);
    size_t at = HeaderSize;
    if (bytes.size() < HeaderSize || bytes.substr(0, 4) != JournalMagic) {
        // A power cut can leave the first write missing, cut short or as zeros.
        if (AllZero(bytes) || (bytes.size() < HeaderSize && header.starts_with(bytes))) return;
        state.problem = "it does not start like a preferences journal";
        // Records carry their own magic and checksum, so they can still be found.
        at = NextRecord(bytes, 0);
        if (at == std::string_view::npos) return;
    } else if (GetU32(bytes, 4) != FormatVersion) {
        state.problem = VersionProblem(bytes);
        return;
    }
    state.validEnd = at;
    while (at < bytes.size()) {
        Record record;
        RecordStatus status = DecodeRecord(bytes, at, record);
        if (status == RecordStatus::Ok) {
            at = state.validEnd = record.end;
            Take(state, record);
            continue;
        }
        if (status == RecordStatus::Unreadable) {
            if (state.problem.empty())
                state.problem = "the record at byte " + std::to_string(at) + " has a valid checksum but cannot be read";
            at = record.end;
            continue;
        }
        // A bad record with nothing good after it is a torn tail. Zeros before a good record are
        // pages a power cut never wrote, not damage.
        size_t next = NextRecord(bytes, at + 1);
        if (next == std::string_view::npos) break;
        if (state.problem.empty() && !AllZero(bytes.substr(at, next - at)))
            state.problem = "the record at byte " + std::to_string(at) + " is corrupt";
        at = next;
    }
}

void ParseSnapshot(std::string_view bytes, FileState& state) {
    if (bytes.size() < HeaderSize || bytes.substr(0, 4) != SnapshotMagic) {
        state.problem = bytes.empty() ? "it is empty" : "it does not start like a preferences snapshot";
        return;
    }
    if (GetU32(bytes, 4) != FormatVersion) {
        state.problem = VersionProblem(bytes);
        return;
    }
    Record record;
    RecordStatus status = DecodeRecord(bytes, HeaderSize, record);
    if (status == RecordStatus::Bad)
        state.problem = "its checksum does not match or it is cut short";
    else if (status == RecordStatus::Unreadable)
        state.problem = "its checksum holds but its content cannot be read";
    else if (record.end != bytes.size())
        state.problem = "it has " + std::to_string(bytes.size() - record.end) + " unexpected bytes at the end";
    else
        Take(state, record);
}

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

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    const auto& t = CrcTables.t;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    crc = ~crc;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint32_t one = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        std::uint32_t two = p[4] | p[5] << 8 | p[6] << 16 | static_cast<std::uint32_t>(p[7]) << 24;
        crc = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
              t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    for (; n > 0; ++p, --n) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

FilePreferenceStore::FilePreferenceStore(std::filesystem::path folderPath, Log* logTo, FileSystem* fileSystem,
                                         FilePreferenceStoreOptions storeOptions)
    : folder(NormalFolder(std::move(folderPath))),
      log(logTo),
      fs(fileSystem ? *fileSystem : PosixFileSystem()),
      options(storeOptions),
      encoded(Header(JournalMagic)) {
    Load();
}

FilePreferenceStore::~FilePreferenceStore() { Flush(); }

bool FilePreferenceStore::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

std::optional<PrefValue> FilePreferenceStore::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void FilePreferenceStore::Set(std::string_view key, PrefValue value) {
    auto it = values.find(key);
    if (it == values.end()) {
        values.emplace(std::string(key), std::move(value));
    } else {
        if (SameValue(it->second, value)) return;
        it->second = std::move(value);
    }
    unsaved = true;
}

void FilePreferenceStore::DeleteKey(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    unsaved = true;
}

void FilePreferenceStore::DeleteAll() {
    if (values.empty()) return;
    values.clear();
    unsaved = true;
}

void FilePreferenceStore::Load() {
    if (folder.empty()) {
        if (log) log->Error("preferences: no folder given; preferences are kept in memory only");
        diskDisabled = true;
        return;
    }
    FileState snapshot, journalState;
    std::string bytes;
    auto read = [&](std::string_view name, FileState& state, void (*parse)(std::string_view, FileState&)) {
        IoResult result = fs.ReadAll(PathOf(name), bytes, MaxFileBytes);
        // A read error can be passing; failing for good costs the whole session's saving.
        for (int retry = 0; retry < 2 && !result.Ok() && result.error != ENOENT && result.error != EFBIG; ++retry)
            result = fs.ReadAll(PathOf(name), bytes, MaxFileBytes);
        if (result.error == ENOENT) return;
        state.present = true;
        state.size = bytes.size();
        if (result.error == EFBIG)
            state.problem = "it is larger than any preferences file";
        else if (!result.Ok())
            state.readError = result.Message();
        else
            parse(bytes, state);
    };
    read(SnapshotName, snapshot, ParseSnapshot);
    read(JournalName, journalState, ParseJournal);

    const FileState* best = nullptr;
    if (snapshot.haveRecord) best = &snapshot;
    if (journalState.haveRecord && (!best || journalState.best.generation > best->best.generation))
        best = &journalState;
    std::string source = "no good copy is left, starting empty";
    if (best) {
        values = best->best.values;
        generation = best->best.generation;
        source = "using the state saved in " + std::string(best == &snapshot ? SnapshotName : JournalName);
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
        diskDisabled = true;
        return;
    }

    bool snapshotDamaged = !snapshot.problem.empty();
    bool journalDamaged = !journalState.problem.empty();
    if (snapshotDamaged && !KeepAside(PathOf(SnapshotName), snapshot.problem, source)) diskDisabled = true;
    if (journalDamaged && !KeepAside(PathOf(JournalName), journalState.problem, source)) diskDisabled = true;
    if (diskDisabled) return;

    if (journalState.present && !journalDamaged) {
        journalSize = journalState.validEnd;
        journalNeedsTruncate = journalState.size != journalState.validEnd;
    }
    encoded.resize(HeaderSize);
    EncodeRecord(encoded, generation, values);
    latestRecord = encoded.substr(HeaderSize);
    latestGeneration = generation;

    // A journal left long by runs that ended before the worker compacted it is compacted now: left
    // to grow it slows every start, and at last outgrows what a start reads.
    const bool journalTooLong = journalSize > options.compactBytes;
    if (snapshotDamaged || journalDamaged || journalTooLong) {
        std::lock_guard lock(mutex);
        // The journal that held the state is now aside: a fresh one must hold it at once.
        if (journalDamaged && AppendLocked(encoded, latestRecord)) syncPending = true;
        compactPending = compactAtOnce = true;
        StartWorkerLocked();
    }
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
    // diskDisabled is only set while loading, before the worker exists.
    if (!unsaved || diskDisabled) return;
    ++generation;
    encoded.resize(HeaderSize);
    EncodeRecord(encoded, generation, values);
    std::string_view record = std::string_view(encoded).substr(HeaderSize);
    bool written = false;
    bool notify = false;
    {
        std::lock_guard lock(mutex);
        latestRecord.assign(record);
        latestGeneration = generation;
        written = AppendLocked(encoded, record);
        if (written && !syncPending) syncPending = notify = true;
        if ((journalSize > options.compactBytes || rewriteWanted) && !compactPending) compactPending = notify = true;
        if (notify) StartWorkerLocked();
    }
    if (notify) wake.notify_one();
    unsaved = !written;
}

bool FilePreferenceStore::AppendLocked(std::string_view headerAndRecord, std::string_view record) {
    if (!journal) {
        if (!EnsureFolderLocked()) return false;
        std::unique_ptr<WritableFile> file;
        IoResult result = fs.OpenAppend(PathOf(JournalName), file);
        if (!result.Ok()) {
            Fail(Op::Open, PathOf(JournalName), result);
            return false;
        }
        Succeeded(Op::Open);
        journal = std::move(file);
        if (journalSize == 0) foldersToSync.push_back(folder);
    }
    if (journalNeedsTruncate) {
        IoResult result = journal->Truncate(journalSize);
        if (!result.Ok()) {
            Fail(Op::Truncate, PathOf(JournalName), result);
            return false;
        }
        Succeeded(Op::Truncate);
        journalNeedsTruncate = false;
    }
    std::string_view data = journalSize == 0 ? headerAndRecord : record;
    IoResult result = journal->Append(data);
    if (!result.Ok()) {
        // Part of the record may have landed; it is cut off before the next append.
        journalNeedsTruncate = true;
        Fail(Op::Write, PathOf(JournalName), result);
        return false;
    }
    Succeeded(Op::Write);
    journalSize += data.size();
    return true;
}

bool FilePreferenceStore::EnsureFolderLocked() {
    if (fs.Exists(folder)) return true;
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
    return true;
}

void FilePreferenceStore::StartWorkerLocked() {
    if (workerRunning) return;
    stopping = false;
    try {
        worker = std::thread([this] { WorkerLoop(); });
        workerRunning = true;
    } catch (const std::system_error& error) {
        // Saves still survive a kill without it; only the syncs wait for a later save.
        if (!workerFailed && log) log->Error(std::string("preferences: cannot start the sync thread: ") + error.what());
        workerFailed = true;
    }
}

void FilePreferenceStore::Flush() {
    Save();
    {
        std::lock_guard lock(mutex);
        if (rewriteWanted && !diskDisabled) {
            compactPending = true;
            StartWorkerLocked();
        }
        if (!workerRunning) return;
        stopping = true;
    }
    wake.notify_all();
    worker.join();
    std::lock_guard lock(mutex);
    workerRunning = false;
    stopping = false;
}

void FilePreferenceStore::WorkerLoop() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [&] { return stopping || syncPending || compactPending; });
        // Saves that come while waiting share one sync, and a compaction asked for meanwhile
        // waits with them: while playing, at most one every delay. The compaction of what a
        // store found on opening doesn't wait: runs that all end sooner would never get to it.
        if (syncPending && !compactAtOnce && !stopping)
            wake.wait_for(lock, options.syncDelay, [&] { return stopping || compactAtOnce; });
        bool doSync = syncPending;
        bool doCompact = compactPending;
        syncPending = compactPending = compactAtOnce = false;
        std::shared_ptr<WritableFile> file = journal;
        std::vector<std::filesystem::path> folders;
        folders.swap(foldersToSync);
        lock.unlock();

        if (doSync && file) {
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
        if (stopping && !syncPending && !compactPending) break;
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
    std::string record;
    std::uint64_t compactedGeneration;
    {
        std::lock_guard lock(mutex);
        if (diskDisabled || !EnsureFolderLocked()) return;
        record = latestRecord;
        compactedGeneration = latestGeneration;
    }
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
        std::uint64_t size = content.size();
        bool behind = latestGeneration != compactedGeneration;
        // Saves made meanwhile went to the old journal; the newest one carries them all.
        if (behind) {
            result = fresh->Append(latestRecord);
            if (!result.Ok()) Fail(Op::Write, journalTemp, result);
            size += latestRecord.size();
        }
        if (result.Ok()) {
            result = fs.Rename(journalTemp, journalPath);
            if (!result.Ok()) Fail(Op::Rename, journalPath, result);
        }
        if (result.Ok()) {
            Succeeded(Op::Rename);
            journal = std::move(fresh);
            journalSize = size;
            journalNeedsTruncate = false;
            rewriteWanted = false;
            if (behind) syncPending = true;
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
