/*
 * Checks the text of a path part by part, without touching the file system.
 */
#include "engine/core/AssetPath.h"

namespace engine {

bool IsSafeAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        auto part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // "a//b" fails on its empty second part, "a/../b" on its "..", while a name such as "a..b"
        // passes.
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            // Backslashes, colons, spaces and non-ASCII bytes are refused here.
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.';
            if (!ok) return false;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace engine
