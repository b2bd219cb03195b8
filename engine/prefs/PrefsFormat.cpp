#include "engine/prefs/PrefsFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace engine::prefsfile {

namespace {

constexpr std::string_view StateMagic = "KVPR";
constexpr std::string_view ChangesMagic = "KVPD";

constexpr std::uint8_t TypeDeleted = 0;
constexpr std::uint8_t TypeInt = 1;
constexpr std::uint8_t TypeFloat = 2;
constexpr std::uint8_t TypeString = 3;
constexpr std::uint8_t TypeGrownString = 4;

// Slicing by 8 over plain arrays: the checksum should stay cheap in unoptimised builds too.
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

std::uint32_t GetU32(std::string_view bytes, size_t at) {
    auto b = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

char* PutEntry(char* at, std::string_view key, const PrefValue* value) {
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    *at++ = static_cast<char>(!value ? TypeDeleted
                              : text ? TypeString
                              : std::holds_alternative<float>(*value) ? TypeFloat
                                                                      : TypeInt);
    at = PutU32(at, static_cast<std::uint32_t>(key.size()));
    at = PutBytes(at, key);
    if (!value) return at;
    if (text) {
        at = PutU32(at, static_cast<std::uint32_t>(text->size()));
        return PutBytes(at, *text);
    }
    if (const auto* f = std::get_if<float>(value)) return PutU32(at, std::bit_cast<std::uint32_t>(*f));
    return PutU32(at, static_cast<std::uint32_t>(std::get<std::int32_t>(*value)));
}

// The part of a change that is written: what a text gained, when it only grew.
const std::string* GrownText(const Change& change) {
    const auto* text = change.value ? std::get_if<std::string>(change.value) : nullptr;
    return text && change.grownFrom != NotGrown && change.grownFrom < text->size() ? text : nullptr;
}

size_t ChangeBytes(const Change& change) {
    if (const std::string* text = GrownText(change)) return 1 + 4 + change.key.size() + 4 + 4 + (text->size() - change.grownFrom);
    return EntryBytes(change.key, change.value);
}

char* PutChange(char* at, const Change& change) {
    const std::string* text = GrownText(change);
    if (!text) return PutEntry(at, change.key, change.value);
    *at++ = static_cast<char>(TypeGrownString);
    at = PutU32(at, static_cast<std::uint32_t>(change.key.size()));
    at = PutBytes(at, change.key);
    at = PutU32(at, static_cast<std::uint32_t>(change.grownFrom));
    at = PutU32(at, static_cast<std::uint32_t>(text->size() - change.grownFrom));
    return PutBytes(at, std::string_view(*text).substr(change.grownFrom));
}

// Sized first and filled through a pointer; fill(at) writes the entries.
template <typename Fill>
void EncodeRecord(std::string& out, std::string_view magic, std::uint64_t generation, size_t count, size_t entryBytes,
                  Fill fill) {
    const size_t size = RecordHeaderSize + StatePayloadBytes(entryBytes);
    const size_t start = out.size();
    out.resize(start + size);
    char* record = out.data() + start;
    char* at = PutBytes(record, magic);
    at = PutU32(at, static_cast<std::uint32_t>(size - RecordHeaderSize));
    at += 4;  // checksum, once the payload is there
    at = PutU32(at, static_cast<std::uint32_t>(generation));
    at = PutU32(at, static_cast<std::uint32_t>(generation >> 32));
    at = PutU32(at, static_cast<std::uint32_t>(count));
    fill(at);
    std::string_view bytes(record, size);
    PutU32(record + 8, Crc32(bytes.substr(RecordHeaderSize), Crc32(bytes.substr(4, 4))));
}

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

enum class Kind { State, Changes };

struct Entry {
    std::string key;
    std::optional<PrefValue> value;  // none: deleted; with grownFrom, the text's added bytes
    std::optional<std::uint32_t> grownFrom;
};

struct Record {
    Kind kind = Kind::State;
    std::uint64_t generation = 0;
    std::vector<Entry> entries;  // in key order
    size_t end = 0;
};

// Bad: incomplete or checksum mismatch, what a torn write leaves. Unreadable: the checksum
// holds but the content does not parse, which only a bug or a newer writer produces.
enum class RecordStatus { Ok, Bad, Unreadable };

// Checks the frame of the record at `at`; the checksum's bytes are taken from budget, and a
// record that would take more than is left counts as bad.
RecordStatus CheckFrame(std::string_view bytes, size_t at, std::uint64_t& budget, Kind& kind, size_t& length) {
    if (bytes.size() - at < RecordHeaderSize) return RecordStatus::Bad;
    std::string_view magic = bytes.substr(at, 4);
    if (magic == StateMagic) kind = Kind::State;
    else if (magic == ChangesMagic) kind = Kind::Changes;
    else return RecordStatus::Bad;
    length = GetU32(bytes, at + 4);
    if (length > MaxPayloadBytes || length > bytes.size() - at - RecordHeaderSize) return RecordStatus::Bad;
    if (length > budget) {
        budget = 0;
        return RecordStatus::Bad;
    }
    budget -= length;
    std::string_view payload = bytes.substr(at + RecordHeaderSize, length);
    if (Crc32(payload, Crc32(bytes.substr(at + 4, 4))) != GetU32(bytes, at + 8)) return RecordStatus::Bad;
    return RecordStatus::Ok;
}

// grownTexts: the file's version allows grown texts in change records.
RecordStatus DecodeRecord(std::string_view bytes, size_t at, std::uint64_t& budget, Record& record, bool grownTexts) {
    size_t length = 0;
    Kind kind = Kind::State;
    if (RecordStatus status = CheckFrame(bytes, at, budget, kind, length); status != RecordStatus::Ok) return status;
    record = {};
    record.kind = kind;
    record.end = at + RecordHeaderSize + length;
    Reader reader(bytes.substr(at + RecordHeaderSize, length));
    std::string_view part;
    reader.Take(8, part);
    if (reader.ok) record.generation = GetU32(part, 0) | static_cast<std::uint64_t>(GetU32(part, 4)) << 32;
    std::uint32_t count = reader.U32();
    for (std::uint32_t i = 0; i < count && reader.ok; ++i) {
        std::uint8_t type = reader.U8();
        std::string_view key;
        reader.Take(reader.U32(), key);
        std::optional<PrefValue> value;
        std::optional<std::uint32_t> grownFrom;
        if (type == TypeInt) {
            value = static_cast<std::int32_t>(reader.U32());
        } else if (type == TypeFloat) {
            value = std::bit_cast<float>(reader.U32());
        } else if (type == TypeString) {
            std::string_view text;
            reader.Take(reader.U32(), text);
            value = std::string(text);
        } else if (type == TypeGrownString && grownTexts && kind == Kind::Changes) {
            grownFrom = reader.U32();
            std::string_view text;
            reader.Take(reader.U32(), text);
            value = std::string(text);
        } else if (type != TypeDeleted || kind != Kind::Changes) {
            return RecordStatus::Unreadable;
        }
        if (!reader.ok) break;
        // Keys are written in order, so anything else means the record was not written by us.
        if (!record.entries.empty() && !(record.entries.back().key < key)) return RecordStatus::Unreadable;
        record.entries.push_back({std::string(key), std::move(value), grownFrom});
    }
    if (!reader.ok || !reader.AtEnd()) return RecordStatus::Unreadable;
    return RecordStatus::Ok;
}

bool AllZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// The first position at or after `from` where a record with a valid checksum starts, or npos.
// Candidates' checksums come out of budget: a file of fake headers each claiming a huge record
// must not cost a checksum of that size per header.
size_t NextRecord(std::string_view bytes, size_t from, std::uint64_t& budget) {
    for (size_t at = from; budget > 0 && at < bytes.size(); ++at) {
        size_t a = bytes.find(StateMagic, at);
        size_t b = bytes.find(ChangesMagic, at);
        at = std::min(a, b);
        if (at == std::string_view::npos) break;
        size_t length = 0;
        Kind kind = Kind::State;
        if (CheckFrame(bytes, at, budget, kind, length) == RecordStatus::Ok) return at;
    }
    return std::string_view::npos;
}

std::string VersionProblem(std::string_view bytes, std::uint32_t newest) {
    return "it has format version " + std::to_string(GetU32(bytes, 4)) + " but this build reads versions up to " +
           std::to_string(newest);
}

void TakeState(ParsedFile& file, Record& record) {
    file.values.clear();
    for (auto& entry : record.entries) file.values.emplace_hint(file.values.end(), std::move(entry.key), std::move(*entry.value));
    file.generation = record.generation;
    file.haveState = true;
}

// The key of the first grown text that does not fit the state (no text of the length it grew
// from), or null when the whole record applies.
const std::string* MisfitGrowth(const ParsedFile& file, const Record& record) {
    for (const Entry& entry : record.entries) {
        if (!entry.grownFrom) continue;
        auto it = file.values.find(entry.key);
        const auto* text = it == file.values.end() ? nullptr : std::get_if<std::string>(&it->second);
        if (!text || text->size() != *entry.grownFrom) return &entry.key;
    }
    return nullptr;
}

void Apply(ParsedFile& file, Record& record) {
    for (auto& entry : record.entries) {
        if (entry.grownFrom) std::get<std::string>(file.values.find(entry.key)->second) += std::get<std::string>(*entry.value);
        else if (entry.value) file.values.insert_or_assign(std::move(entry.key), std::move(*entry.value));
        else if (auto it = file.values.find(entry.key); it != file.values.end()) file.values.erase(it);
    }
    file.generation = record.generation;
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

std::string Header(std::string_view magic) {
    std::string header(HeaderSize, '\0');
    PutU32(PutBytes(header.data(), magic), magic == JournalMagic ? JournalVersion : WholeStatesVersion);
    return header;
}

size_t EntryBytes(std::string_view key, const PrefValue* value) {
    size_t size = 1 + 4 + key.size();
    if (!value) return size;
    size += 4;
    if (const auto* s = std::get_if<std::string>(value)) size += s->size();
    return size;
}

void EncodeState(std::string& out, std::uint64_t generation, const ValueMap& values) {
    size_t entryBytes = 0;
    for (const auto& [key, value] : values) entryBytes += EntryBytes(key, &value);
    EncodeRecord(out, StateMagic, generation, values.size(), entryBytes, [&](char* at) {
        for (const auto& [key, value] : values) at = PutEntry(at, key, &value);
    });
}

void EncodeChanges(std::string& out, std::uint64_t generation, std::span<const Change> changes) {
    size_t entryBytes = 0;
    for (const Change& change : changes) entryBytes += ChangeBytes(change);
    EncodeRecord(out, ChangesMagic, generation, changes.size(), entryBytes, [&](char* at) {
        for (const Change& change : changes) at = PutChange(at, change);
    });
}

ParsedFile ParseJournal(std::string_view bytes) {
    ParsedFile file;
    // Every good record is checksummed once; searching past damage may cost as much again, twice.
    std::uint64_t budget = 2 * static_cast<std::uint64_t>(bytes.size()) + (1u << 20);
    const std::string header = Header(JournalMagic);
    size_t at = HeaderSize;
    if (bytes.size() < HeaderSize || bytes.substr(0, 4) != JournalMagic) {
        // A power cut can leave the first write missing, cut short or as zeros.
        if (AllZero(bytes) || (bytes.size() < HeaderSize && header.starts_with(bytes))) return file;
        file.problem = "it does not start like a preferences journal";
        // Records carry their own magic and checksum, so they can still be found.
        at = NextRecord(bytes, 0, budget);
        if (at == std::string_view::npos) return file;
    } else if (std::uint32_t version = GetU32(bytes, 4); version >= WholeStatesVersion && version <= JournalVersion) {
        file.version = version;
    } else {
        file.problem = VersionProblem(bytes, JournalVersion);
        return file;
    }
    // Past a broken header the records are taken as the writer of the newest version makes them.
    const bool grownTexts = file.version == 0 || file.version >= GrownTextsVersion;
    file.validEnd = at;
    // Changes count only on top of the generation right before them: applied to any other they
    // would make a state that never existed. Once one is missing (damage, zeros, a write a power cut
    // never finished while a later one landed) the state stays at the last unbroken generation until
    // a newer whole state, and what was passed over is damage.
    while (at < bytes.size()) {
        Record record;
        RecordStatus status = DecodeRecord(bytes, at, budget, record, grownTexts);
        const std::string* misfit = nullptr;
        if (status == RecordStatus::Ok) {
            if (record.kind == Kind::State) {
                if (!file.haveState || record.generation > file.generation) TakeState(file, record);
                file.validEnd = record.end;
            } else if (file.haveState && record.generation == file.generation + 1 &&
                       !(misfit = MisfitGrowth(file, record))) {
                Apply(file, record);
                file.validEnd = record.end;
            } else if (misfit && file.problem.empty()) {
                // Only a bug or a foreign writer makes one: the state stays at the generation before.
                file.problem = "the record at byte " + std::to_string(at) + " (generation " +
                               std::to_string(record.generation) + ") grows the text of '" + *misfit +
                               "' from a length it does not have";
            } else if (file.problem.empty()) {
                file.problem = "the record at byte " + std::to_string(at) + " (generation " +
                               std::to_string(record.generation) + ") does not follow " +
                               (file.haveState ? "generation " + std::to_string(file.generation) + ", the last whole one"
                                               : std::string("any state")) +
                               "; changes from there on count only after a newer whole state";
            }
            at = record.end;
            continue;
        }
        if (status == RecordStatus::Unreadable) {
            if (file.problem.empty())
                file.problem = "the record at byte " + std::to_string(at) + " has a valid checksum but cannot be read";
            at = record.end;
            continue;
        }
        // A bad record with nothing good after it is a torn tail. Zeros before a good record are
        // pages a power cut never wrote, not damage.
        size_t next = NextRecord(bytes, at + 1, budget);
        if (next == std::string_view::npos) {
            if (budget == 0 && file.problem.empty())
                file.problem = "it holds too many broken records to search from byte " + std::to_string(at) + " on";
            break;
        }
        if (file.problem.empty() && !AllZero(bytes.substr(at, next - at)))
            file.problem = "the record at byte " + std::to_string(at) + " is corrupt";
        at = next;
    }
    return file;
}

ParsedFile ParseSnapshot(std::string_view bytes) {
    ParsedFile file;
    if (bytes.size() < HeaderSize || bytes.substr(0, 4) != SnapshotMagic) {
        file.problem = bytes.empty() ? "it is empty" : "it does not start like a preferences snapshot";
        return file;
    }
    if (GetU32(bytes, 4) != WholeStatesVersion) {
        file.problem = VersionProblem(bytes, WholeStatesVersion);
        return file;
    }
    file.version = WholeStatesVersion;
    std::uint64_t budget = bytes.size();
    Record record;
    RecordStatus status = DecodeRecord(bytes, HeaderSize, budget, record, false);
    if (status == RecordStatus::Bad)
        file.problem = "its checksum does not match or it is cut short";
    else if (status == RecordStatus::Unreadable || record.kind != Kind::State)
        file.problem = "its checksum holds but its content cannot be read";
    else if (record.end != bytes.size())
        file.problem = "it has " + std::to_string(bytes.size() - record.end) + " unexpected bytes at the end";
    else
        TakeState(file, record);
    return file;
}

}  // namespace engine::prefsfile
