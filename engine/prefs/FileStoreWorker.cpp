// The worker's schedule: when the journal is synced and compacted, off the caller's thread.
#include "engine/prefs/FilePreferenceStore.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

void FilePreferenceStore::AskLocked(Due work) {
    due = std::max(due, work);
    if (workerState == Worker::Running || workerState == Worker::Stopping) return;
    try {
        worker = std::thread([this] { WorkerLoop(); });
        workerState = Worker::Running;
    } catch (const std::system_error& error) {
        // Saves still survive a kill without it; only the syncs wait for a later save.
        if (workerState != Worker::CannotStart && log)
            log->Error(std::string("preferences: cannot start the sync thread: ") + error.what());
        workerState = Worker::CannotStart;
    }
}

void FilePreferenceStore::Flush() {
    Save();
    {
        std::lock_guard lock(mutex);
        if (rewriteWanted && !diskDisabled) AskLocked(Due::CompactionNow);
        if (workerState != Worker::Running) return;
        workerState = Worker::Stopping;
    }
    wake.notify_all();
    worker.join();
    std::lock_guard lock(mutex);
    workerState = Worker::Stopped;
}

void FilePreferenceStore::WorkerLoop() {
    std::unique_lock lock(mutex);
    auto stopping = [&] { return workerState == Worker::Stopping; };
    while (true) {
        wake.wait(lock, [&] { return stopping() || due != Due::Nothing; });
        // Saves that come while waiting share one sync, and a compaction asked for meanwhile
        // waits with them: while playing, at most one every delay.
        if (due != Due::CompactionNow && !stopping())
            wake.wait_for(lock, options.syncDelay, [&] { return stopping() || due == Due::CompactionNow; });
        const Due work = std::exchange(due, Due::Nothing);
        bool doCompact = work >= Due::Compaction;
        std::shared_ptr<WritableFile> file = journal;
        std::vector<std::filesystem::path> folders;
        folders.swap(foldersToSync);
        lock.unlock();

        if (work >= Due::Sync && file) {
            IoResult result = file->Sync();
            if (result.Ok()) {
                Succeeded(Op::Sync);
            } else {
                Fail(Op::Sync, PathOf(JournalName), result);
                doCompact = true;
                std::lock_guard relock(mutex);
                rewriteWanted = true;
            }
        }
        std::vector<std::filesystem::path> retry;
        for (const auto& path : folders) {
            IoResult result = fs.SyncDirectory(path);
            if (result.Ok()) {
                Succeeded(Op::SyncFolder);
            } else {
                Fail(Op::SyncFolder, path, result);
                retry.push_back(path);
            }
        }
        if (doCompact) Compact();

        lock.lock();
        foldersToSync.insert(foldersToSync.end(), retry.begin(), retry.end());
        if (stopping() && due == Due::Nothing) break;
    }
}

}  // namespace engine
