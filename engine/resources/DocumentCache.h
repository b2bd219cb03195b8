#pragma once
// Scene files kept parsed for their next load: a new game loads the game scene again, and players
// go back and forth between menu and game. Parsing is most of a load's time; building the objects
// from a kept document is the rest. The file is read each time and its text compared with the
// kept one: a file rewritten within one tick of the clock with the same size is parsed anew too.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class DocumentCache {
public:
    explicit DocumentCache(size_t capacity = 2) : capacity(capacity) {}

    // The parsed file, valid until the next call; nullptr with the reason when it can't be read
    // or parsed (a failure is not kept: the next call tries again). `version`, when given, names
    // this parse of the file: the same number as long as the document is the kept one, never the
    // same for another parse, 0 for a document that is not kept.
    const nlohmann::json* Get(const std::filesystem::path& file, std::string& error, std::uint64_t* version = nullptr);
    size_t Size() const { return entries.size(); }

private:
    struct Entry {
        std::filesystem::path file;
        std::string text;
        nlohmann::json document;
        std::uint64_t lastUse = 0;
        std::uint64_t version = 0;
    };
    size_t capacity;
    std::uint64_t uses = 0;
    std::uint64_t parses = 0;
    std::vector<Entry> entries;
    nlohmann::json uncached;
};

}  // namespace engine
