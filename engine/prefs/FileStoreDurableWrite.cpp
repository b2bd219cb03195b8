// A whole file written and synced before anyone relies on it.
#include "engine/prefs/FilePreferenceStore.h"

#include <memory>
#include <utility>

namespace engine {

// Creates or empties the file, appends the content and syncs it, so true means the bytes were
// synced. Renaming and syncing the folder stay with the caller.
bool FilePreferenceStore::WriteDurably(const std::filesystem::path& path, std::string_view content,
                                       std::shared_ptr<WritableFile>* keepOpen) {
    std::unique_ptr<WritableFile> file;
    IoResult result = fs.CreateTruncated(path, file);
    if (!result.Ok()) {
        Fail(Op::Open, path, result);
        return false;
    }
    Succeeded(Op::Open);
    Op failed = Op::Write;
    result = file->Append(content);
    if (result.Ok()) {
        Succeeded(Op::Write);
        failed = Op::Sync;
        result = file->Sync();
    }
    // Here failed names the step that went wrong. The handle is closed before the partial file is
    // removed.
    if (!result.Ok()) {
        Fail(failed, path, result);
        file.reset();
        (void)fs.Remove(path);
        return false;
    }
    // With a null keepOpen the file closes on return.
    if (keepOpen) *keepOpen = std::move(file);
    return true;
}

}  // namespace engine
