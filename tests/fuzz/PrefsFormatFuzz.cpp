// The store's file format alone: any bytes read as a journal or a snapshot must not crash, must
// cost time in proportion to their size, and the state read must encode and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/prefs/PrefsFormat.h"

using namespace engine::prefsfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ParsedFile journal = ParseJournal(bytes);
    ParsedFile snapshot = ParseSnapshot(bytes);
    for (const ParsedFile* file : {&journal, &snapshot}) {
        if (!file->haveState) continue;
        if (file->validEnd > size) std::abort();
        std::string again = Header(SnapshotMagic);
        EncodeState(again, file->generation, file->values);
        ParsedFile read = ParseSnapshot(again);
        if (!read.problem.empty() || read.generation != file->generation || read.values != file->values) std::abort();
    }
    return 0;
}
