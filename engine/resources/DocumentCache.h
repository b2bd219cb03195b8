#pragma once
// Scene files kept parsed for their next load: a new game loads the game scene again, and players
// go back and forth between menu and game. Parsing is most of a load's time; building the objects
// from a kept document is the rest. A kept file whose status (device, inode, size, modification
// and change times) is as it was is not read again, once its change time lies two seconds before
// the kept read: the change time can't be set back, and a rewrite within a tick of the clock
// would leave it as it was. Else the file is read and its text compared with the kept one.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class DocumentCache {
public:
    // `settleNs`: how long before the kept read a file's last change must lie for its status alone
    // to vouch for it.
    explicit DocumentCache(size_t capacity = 2, std::int64_t settleNs = 2'000'000'000)
        : capacity(capacity), settleNs(settleNs) {}

    // The parsed file, valid until the next call; nullptr with the reason when it can't be read
    // or parsed (a failure is not kept: the next call tries again). `version`, when given, names
    // this parse of the file: the same number as long as the document is the kept one, never the
    // same for another parse, 0 for a document that is not kept.
    const nlohmann::json* Get(const std::filesystem::path& file, std::string& error, std::uint64_t* version = nullptr);
    size_t Size() const { return entries.size(); }

private:
    // What stat(2) says of a file, as far as a change of its contents shows.
    struct Stamp {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0, changed = 0;  // nanoseconds since the epoch
        bool operator==(const Stamp&) const = default;
    };
    // Whether the file has a status to compare: a regular file, followed through links as reads are.
    static bool StampOf(const std::filesystem::path& file, Stamp& stamp);
    struct Entry {
        std::filesystem::path file;
        Stamp stamp;
        // When the text was read (stamped just before), nanoseconds since the epoch.
        std::int64_t readAt = 0;
        std::string text;
        nlohmann::json document;
        std::uint64_t lastUse = 0;
        std::uint64_t version = 0;
    };
    size_t capacity;
    std::int64_t settleNs;
    std::uint64_t uses = 0;
    std::uint64_t parses = 0;
    std::vector<Entry> entries;
    nlohmann::json uncached;
};

}  // namespace engine
