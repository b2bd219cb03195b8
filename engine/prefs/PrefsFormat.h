#pragma once
// The bytes of the preference store's files, apart from any policy of when they are written.
//
// All integers little-endian.
//   header  (8 bytes): magic "KVPJ" (journal) or "KVPS" (snapshot), u32 format version:
//     1 whole states only: every snapshot, and the journals of earlier builds (one of them also
//       appended change records to a version-1 journal; they are read, never written so again);
//     2 a journal that may hold change records. A build that knows only version 1 refuses such a
//       journal as a whole (it is kept aside, never cut) rather than taking its changes for a torn end;
//     3 a journal whose change records may also hold texts grown at their end (type 4), which a
//       build that knows version 2 refuses the same way.
//   record:  u32 magic, u32 payload length, u32 CRC-32 (IEEE) of the length field and payload.
//     "KVPR", a whole state: payload = u64 generation, u32 entry count, entries in key order:
//            u8 type (1 int32, 2 float, 3 string), u32 key length, key bytes (UTF-8), then
//            i32 | IEEE-754 f32 bits as u32 | u32 length + string bytes (UTF-8)
//     "KVPD", the changes to the state one generation older: the same payload, where an entry
//            of type 0 (no value) deletes its key, and one of type 4 (version 3) is a text that
//            grew at its end: u32 length of the text it grew from, u32 length + the bytes added. A
//            text saved at every move that only ever grows costs what it gained, not its length.
//            Only a journal holds these, and one counts only on top of the generation right before
//            it, where a grown key must hold a text of exactly the length it grew from.
// A journal is a header, then records; a snapshot is a header and exactly one whole state.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "engine/prefs/PreferenceStore.h"

namespace engine::prefsfile {

using ValueMap = std::map<std::string, PrefValue, std::less<>>;

constexpr std::string_view JournalMagic = "KVPJ";
constexpr std::string_view SnapshotMagic = "KVPS";
constexpr std::uint32_t WholeStatesVersion = 1;
constexpr std::uint32_t ChangesVersion = 2;
constexpr std::uint32_t GrownTextsVersion = 3;
// What a new journal's header says.
constexpr std::uint32_t JournalVersion = GrownTextsVersion;
constexpr size_t HeaderSize = 8;
constexpr size_t RecordHeaderSize = 12;
// The largest payload a reader takes; a writer never writes a larger one.
constexpr std::uint32_t MaxPayloadBytes = 16u << 20;
// What a reader reads of one file; good records in the first this many bytes still count.
constexpr std::uint64_t MaxFileBytes = 64u << 20;

// CRC-32 as in zlib and PNG; pass the previous result to continue over more bytes.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

// A journal's header says JournalVersion, a snapshot's WholeStatesVersion.
std::string Header(std::string_view magic);

// What one entry adds to a payload; value null for a deleted key.
size_t EntryBytes(std::string_view key, const PrefValue* value);
// A whole-state record's payload for a map whose entries add up to entryBytes.
inline size_t StatePayloadBytes(size_t entryBytes) { return 8 + 4 + entryBytes; }

// Appends a whole-state record.
void EncodeState(std::string& out, std::uint64_t generation, const ValueMap& values);

constexpr size_t NotGrown = static_cast<size_t>(-1);

struct Change {
    std::string_view key;
    const PrefValue* value;  // null: the key was deleted
    // A text whose first grownFrom bytes are those of its value one generation older: only the
    // rest is written. NotGrown (or a value that is no longer text) writes the whole value.
    size_t grownFrom = NotGrown;
};
// Appends a change record; changes in strictly increasing key order.
void EncodeChanges(std::string& out, std::uint64_t generation, std::span<const Change> changes);

struct ParsedFile {
    bool haveState = false;
    std::uint64_t generation = 0;
    ValueMap values;
    std::string problem;  // set when the file is damaged; the state is then the newest one before it
    size_t validEnd = 0;  // journal: end of the last record that is part of the state
    std::uint32_t version = 0;  // from the header, when it is one this build reads
};

// Both cost time in proportion to the size of bytes, whatever they hold.
ParsedFile ParseJournal(std::string_view bytes);
ParsedFile ParseSnapshot(std::string_view bytes);

}  // namespace engine::prefsfile
