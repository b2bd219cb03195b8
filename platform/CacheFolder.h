#pragma once
// The app's temporary cache folder: files the system may remove whenever the app isn't running
// (a picture handed to a share sheet). Path() names an existing folder, created on demand, or is
// empty when there is none; the reason then goes to `error`.
#include <filesystem>
#include <string>

namespace platform {

class CacheFolder {
public:
    virtual ~CacheFolder() = default;
    virtual std::filesystem::path Path(std::string& error) = 0;
};

// `folder`, made first when it doesn't exist; empty with the reason in `error` when it can't be.
std::filesystem::path MadeFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace platform
