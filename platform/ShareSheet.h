#pragma once
// The system's share sheet: shares one file (its type told by its name) with a subject and a text.
// Share() returns at once; the sheet reports once, at some later time (possibly after the next
// request), how it ended and which app the player picked (empty when unknown). Called on the
// game's main thread, and the report arrives there too.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class ShareResult { Unknown, Shared, NotShared };
const char* ShareResultName(ShareResult result);

using ShareReport = std::function<void(ShareResult result, const std::string& selectedApp)>;

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void ShareFile(const std::filesystem::path& file, std::string_view subject, std::string_view text,
                           ShareReport report) = 0;
};

}  // namespace platform
