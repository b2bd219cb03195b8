// The folder: made when first needed, the player's alone, and locked while a store has it.
#include "engine/prefs/FilePreferenceStore.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/FileStoreFailures.h"

namespace engine {

bool FilePreferenceStore::RefusedAsNotPrivate(const std::filesystem::path& path, bool followOwnLink) {
    std::string unsafe;
    IoResult result = fs.CheckPrivate(path, followOwnLink, unsafe);
    if (result.Ok() && unsafe.empty()) return false;
    if (log)
        log->Error("preferences: " + path.string() + " is not the player's alone (" +
                   (unsafe.empty() ? "it cannot be checked: " + result.Message() : unsafe) +
                   "); nothing in " + folder.string() + " is read or saved this session");
    Notice(StoreProblem::CannotRead);
    diskDisabled = true;
    return true;
}

bool FilePreferenceStore::LockFolderLocked() {
    if (folderLock) return true;
    IoResult result = fs.LockFile(PathOf(LockName), folderLock);
    if (result.Ok()) return true;
    folderLock.reset();
    // A folder that can't be written has no lock file; its saves report the failure themselves.
    const bool readOnly = ProblemOf(result.error) == StoreProblem::ReadOnly;
    if (result.error != EWOULDBLOCK && !readOnly && !std::exchange(lockFailureLogged, true) && log)
        log->Error("preferences: cannot lock " + folder.string() + " (" + result.Message() +
                   "); saving goes on without the lock");
    // Only another holder stops saving; a folder that can't be locked at all is still ours.
    return result.error != EWOULDBLOCK;
}

bool FilePreferenceStore::EnsureFolderLocked() {
    if (!fs.Exists(folder)) {
        std::vector<std::filesystem::path> missing;
        for (std::filesystem::path p = folder; !p.empty() && !fs.Exists(p); p = p.parent_path()) {
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        IoResult result = fs.CreateDirectories(folder);
        if (!result.Ok()) {
            Fail(Op::MakeFolder, folder, result);
            return false;
        }
        Succeeded(Op::MakeFolder);
        for (const auto& created : missing) {
            std::filesystem::path parent = created.parent_path();
            foldersToSync.push_back(parent.empty() ? "." : parent);
        }
    }
    // Whoever made the folder first, since the start or a moment ago, may not be the player.
    if (!folderChecked) {
        if (RefusedAsNotPrivate(folder, true)) return false;
        folderChecked = true;
    }
    return HoldFolderLocked();
}

bool FilePreferenceStore::HoldFolderLocked() {
    if (folderLock || LockFolderLocked()) return true;
    // Another game made the folder first. Only the first save gets here, before the worker.
    if (log) log->Error("preferences: another running game holds " + folder.string() + "; this one saves nothing");
    Notice(StoreProblem::HeldByOther);
    diskDisabled = true;
    return false;
}

}  // namespace engine
