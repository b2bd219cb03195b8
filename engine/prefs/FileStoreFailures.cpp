// Failures: logged once per kind of operation until it works again; the run's first problem
// kept for the game to show.
#include "engine/prefs/FilePreferenceStore.h"

#include <cerrno>
#include <iterator>
#include <mutex>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/FileStoreFailures.h"

namespace engine {

namespace {

// The number indexes the table, so the order of the verbs must follow the values of Op; a number
// past the end reads as "use".
std::string_view Verb(unsigned op) {
    static constexpr std::string_view verbs[] = {"create the folder", "open",    "write",          "cut the torn end off",
                                                 "sync",              "replace", "sync the folder"};
    return op < std::size(verbs) ? verbs[op] : "use";
}

}  // namespace

// A used-up quota counts as a full disk. LockFolderLocked also relies on ReadOnly to tell an
// unwritable folder from other lock failures.
StoreProblem ProblemOf(int error) {
    if (error == ENOSPC || error == EDQUOT) return StoreProblem::DiskFull;
    if (error == EROFS || error == EACCES || error == EPERM) return StoreProblem::ReadOnly;
    return StoreProblem::CannotWrite;
}

std::optional<StoreNotice> FilePreferenceStore::TakeNotice() {
    std::lock_guard lock(noticeMutex);
    std::optional<StoreNotice> taken;
    // The swap empties notice, so a second call returns nothing.
    taken.swap(notice);
    return taken;
}

void FilePreferenceStore::Notice(StoreProblem problem, std::filesystem::path where) {
    std::lock_guard lock(noticeMutex);
    // The flag stays set after the notice is taken, so later problems never replace the first.
    if (noticeGiven) return;
    noticeGiven = true;
    notice = StoreNotice{problem, (where.empty() ? folder : where).string()};
}

void FilePreferenceStore::Fail(Op op, const std::filesystem::path& path, IoResult result) {
    unsigned bit = 1u << static_cast<unsigned>(op);
    // fetch_or returns the earlier bits: for an op of value 2 the bit is 4, the first failure sees
    // it clear and reports, repeats see it set and return.
    if (failedOps.fetch_or(bit) & bit) return;
    Notice(ProblemOf(result.error));
    if (log)
        log->Error("preferences: cannot " + std::string(Verb(static_cast<unsigned>(op))) + " " + path.string() + ": " +
                   result.Message() + "; the preferences stay in memory and saving is retried (not reported again "
                   "until it works)");
}

void FilePreferenceStore::Succeeded(Op op) {
    unsigned bit = 1u << static_cast<unsigned>(op);
    // The plain load spares the usual success an atomic write. The fetch_and then lets just one of
    // several threads log the recovery.
    if (!(failedOps.load(std::memory_order_relaxed) & bit)) return;
    if ((failedOps.fetch_and(~bit) & bit) && log)
        log->Info("preferences: " + std::string(Verb(static_cast<unsigned>(op))) + " works again in " + folder.string());
}

}  // namespace engine
