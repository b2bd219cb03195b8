// The preference store's reader on any journal and snapshot, through an in-memory file system.
// Input: one byte saying which files exist, two bytes where the journal ends, then the journal's
// bytes and the snapshot's. Beyond not crashing: whatever was found, a save after it must leave
// files that the next start reads without a complaint and with the same values.
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/FilePreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// Maps paths to shared strings, so an open file and the map entry refer to the same bytes. One
// mutex guards the map and the contents; it isn't recursive, so a method holding it must not call
// another that locks.
class MemoryFileSystem final : public engine::FileSystem {
public:
    std::map<fs::path, std::shared_ptr<std::string>> files;
    std::mutex mutex;

    engine::IoResult OpenAppend(const fs::path& path, std::unique_ptr<engine::WritableFile>& file) override {
        std::lock_guard lock(mutex);
        // An existing file keeps its bytes and the new handle appends to them; a missing one
        // starts empty.
        auto& content = files[path];
        if (!content) content = std::make_shared<std::string>();
        file = std::make_unique<File>(*this, content);
        return {};
    }
    engine::IoResult CreateTruncated(const fs::path& path, std::unique_ptr<engine::WritableFile>& file) override {
        std::lock_guard lock(mutex);
        auto& content = files[path];
        // A fresh string replaces the old one instead of clearing it, so a handle opened earlier
        // goes on writing to the detached bytes and can't touch the new file.
        content = std::make_shared<std::string>();
        file = std::make_unique<File>(*this, content);
        return {};
    }
    engine::IoResult ReadAll(const fs::path& path, std::string& content, std::uint64_t maxBytes) override {
        std::lock_guard lock(mutex);
        auto it = files.find(path);
        if (it == files.end()) return {ENOENT};
        // A file of exactly maxBytes is still read. On either error the caller's string is left as
        // it was.
        if (it->second->size() > maxBytes) return {EFBIG};
        content = *it->second;
        return {};
    }
    engine::IoResult Rename(const fs::path& from, const fs::path& to) override {
        std::lock_guard lock(mutex);
        auto it = files.find(from);
        if (it == files.end()) return {ENOENT};
        // Holding the content here keeps it alive across the erase. An existing target is
        // replaced, and a handle open on the old name now writes to the new one.
        auto content = it->second;
        files.erase(it);
        files[to] = content;
        return {};
    }
    engine::IoResult Remove(const fs::path& path) override {
        std::lock_guard lock(mutex);
        return files.erase(path) ? engine::IoResult{} : engine::IoResult{ENOENT};
    }
    engine::IoResult CreateDirectories(const fs::path&) override { return {}; }
    engine::IoResult SyncDirectory(const fs::path&) override { return {}; }
    bool Exists(const fs::path& path) override {
        std::lock_guard lock(mutex);
        // The folder has no entry in the map, so it's answered for by name.
        return path == "/prefs" || files.count(path);
    }
    engine::IoResult List(const fs::path&, std::vector<std::string>& names) override {
        std::lock_guard lock(mutex);
        names.clear();
        // The folder asked for is ignored and the names of all files are given, which suffices
        // while the files share one folder.
        for (const auto& [path, content] : files) names.push_back(path.filename().string());
        return {};
    }

private:
    class File final : public engine::WritableFile {
    public:
        // The handle borrows the file system for its mutex, so the file system must outlive it.
        File(MemoryFileSystem& owner, std::shared_ptr<std::string> to) : fs(owner), content(std::move(to)) {}
        engine::IoResult Append(std::string_view data) override {
            std::lock_guard lock(fs.mutex);
            content->append(data);
            return {};
        }
        engine::IoResult Truncate(std::uint64_t size) override {
            std::lock_guard lock(fs.mutex);
            // A size past the end grows the file with zero bytes.
            content->resize(size);
            return {};
        }
        engine::IoResult Sync() override { return {}; }

    private:
        MemoryFileSystem& fs;
        std::shared_ptr<std::string> content;
    };
};

// The keys the seeds hold: the game's own and the store tests' names.
const char* const Probes[] = {"HighScore", "Cash", "DifficultLevel", "_language", "_language_index", "a", "b", "c", "f",
                              "k0", "k1", "best", "coins", "count", "mirror", "CanPlayMusic"};

bool Same(const std::optional<engine::PrefValue>& a, const std::optional<engine::PrefValue>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    // Types have to match before the values are read, as std::get would throw on a variant holding
    // another type.
    if (a->index() != b->index()) return false;
    // Floats are compared by their bits: a NaN read from the input would differ from itself under
    // ==, and 0 and -0 would pass as equal.
    if (const auto* f = std::get_if<float>(&*a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(*b));
    return *a == *b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    // The journal's length is little-endian and capped at what is there: bytes 0x05 0x01 ask for
    // 261, and with 100 bytes left the journal takes them all and the snapshot is empty.
    const size_t split = std::min<size_t>(rest.size(), data[1] | data[2] << 8);
    // Declared ahead of both stores so that it is destroyed after them.
    MemoryFileSystem disk;
    const fs::path folder = "/prefs";
    if (data[0] & 1) disk.files[folder / "prefs.journal"] = std::make_shared<std::string>(rest.substr(0, split));
    if (data[0] & 2) disk.files[folder / "prefs.snapshot"] = std::make_shared<std::string>(rest.substr(split));

    engine::FilePreferenceStoreOptions options;
    options.syncDelay = std::chrono::milliseconds(0);
    // The third bit of the first byte chooses between a limit of one byte and one of 1 MiB, so
    // inputs reach the store under both settings.
    options.compactBytes = data[0] & 4 ? 1 : 1u << 20;
    options.compactFactor = 0;
    engine::Log first;
    first.echoToStderr = false;
    std::vector<std::optional<engine::PrefValue>> seen;
    {
        // The inner scope ends this store before the next one opens the same files. Its log isn't
        // checked, since damaged input may well be complained about.
        engine::FilePreferenceStore store(folder, &first, &disk, options);
        // Values are read before the write, in the order of Probes, so that the final loop can
        // pair them by index. The key written next is not among them.
        for (const char* key : Probes) seen.push_back(store.Get(key));
        store.SetInt("fuzz.after", 1);
        store.Save();
    }
    engine::Log second;
    second.echoToStderr = false;
    engine::FilePreferenceStore again(folder, &second, &disk, options);
    // Here an error does count, because these files were left by the store itself.
    for (const auto& line : second.AllLines())
        if (line.level == engine::LogLevel::Error) std::abort();
    if (again.GetInt("fuzz.after") != 1) std::abort();
    for (size_t i = 0; i < std::size(Probes); ++i)
        if (!Same(again.Get(Probes[i]), seen[i])) std::abort();
    return 0;
}
