/*
 * Returns parsed scene files from a small list of kept ones, dropping the least recently used when
 * it is full. Get first compares the file's status, then its text, and parses only when both fail
 * to match.
 */
#include "engine/resources/DocumentCache.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>

#include "engine/resources/SceneBuilder.h"

namespace engine {

namespace {
std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t Now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}
}  // namespace

bool DocumentCache::StampOf(const std::filesystem::path& file, Stamp& stamp) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modified = Nanoseconds(st.st_mtim);
    stamp.changed = Nanoseconds(st.st_ctim);
    return true;
}

const nlohmann::json* DocumentCache::Get(const std::filesystem::path& file, std::string& error, std::uint64_t* version) {
    if (version) *version = 0;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.file == file; });
    // Taken before the read: a change while reading gives the file a later status, read next time.
    Stamp stamp;
    const bool stamped = StampOf(file, stamp);
    // With two seconds to settle and a read at 10 s, a last change at 7 s passes, one at 9 s means
    // reading again.
    if (stamped && it != entries.end() && it->stamp == stamp && stamp.changed < it->readAt - settleNs) {
        it->lastUse = ++uses;
        if (version) *version = it->version;
        return &it->document;
    }
    const std::int64_t readAt = Now();
    std::string text;
    if (!ReadSceneText(file, text, error)) return nullptr;
    // Same text: document and version stay, and the later readAt lets a file that has settled
    // since pass on status alone next time.
    if (it != entries.end() && it->text == text) {
        it->stamp = stamped ? stamp : Stamp{};
        it->readAt = readAt;
        it->lastUse = ++uses;
        if (version) *version = it->version;
        return &it->document;
    }
    // Dropped before parsing, so a text that fails to parse leaves no outdated document behind.
    if (it != entries.end()) entries.erase(it);
    nlohmann::json document;
    if (!ParseJsonText(text, document, error)) return nullptr;
    if (capacity == 0) {
        uncached = std::move(document);
        return &uncached;
    }
    if (entries.size() >= capacity) {
        auto oldest = std::min_element(entries.begin(), entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        entries.erase(oldest);
    }
    // The first parse gets version 1, which leaves 0 free for a document that is not kept.
    entries.push_back({file, stamped ? stamp : Stamp{}, readAt, std::move(text), std::move(document), ++uses, ++parses});
    if (version) *version = entries.back().version;
    return &entries.back().document;
}

}  // namespace engine
