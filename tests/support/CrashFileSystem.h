/*
 * Keeps two states of each folder and file: `live`, which running code sees, and `durable`, which
 * a cut can't take away, with the changes between them listed in `pending`. Writes and renames
 * alter `live` and add to `pending`; a sync copies `live` to `durable` and empties the list. Step
 * counts operations and makes them fail once the allowance is used up. Reboot then builds a new
 * file system from `durable` plus a selection of `pending`, leaving this one unchanged.
 */
#pragma once
// A file system in memory for the store's power-cut tests. It records every change since the last
// sync, of file data and of folder entries, and after a cut "reboots" into the disk a real drive
// might leave: the synced state plus some of what was never synced.
#include <errno.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/prefs/FileSystem.h"

namespace enginetest {

namespace fs = std::filesystem;

class CrashFileSystem final : public engine::FileSystem {
public:
    // Registers the one folder this disk has; operations don't add others. Paths must spell it the
    // same way, since lookups compare the parent path with this key.
    explicit CrashFileSystem(const fs::path& folder) { dirs[folder]; }

    // Every operation after the first `ops` fails, as if the power went then.
    void CutAfter(int ops) { opsLeft = ops; }
    // True as soon as the last allowed operation has succeeded, before one has failed.
    bool Cut() const {
        std::lock_guard lock(mutex);
        return opsLeft == 0;
    }
    int OpsDone() const {
        std::lock_guard lock(mutex);
        return done;
    }

    // What reaches the disk of what was not synced. Prefix: the writes in order up to a random
    // point, the last one cut short, as a drive that keeps order would leave them. Some: each
    // write lands whole, cut short, as zeros or not at all. With both, each folder keeps a random
    // prefix of its unsynced entry changes.
    enum class Landing { Nothing, Everything, Prefix, Some };

    // The disk once power is back.
    std::unique_ptr<CrashFileSystem> Reboot(Landing landing, std::uint32_t seed) const {
        // Folders and entries are visited in sorted order and the generator is seeded here, so the
        // same state, landing and seed give the same disk.
        std::lock_guard lock(mutex);
        std::mt19937 random(seed);
        auto next = std::make_unique<CrashFileSystem>(fs::path());
        // The constructor registered the empty path as a folder; drop it so that only this disk's
        // folders remain.
        next->dirs.clear();
        // A move between folders can land in one and not the other, leaving a file under both
        // names. The map lands each inode once, so both names share the same content.
        std::map<const Inode*, std::shared_ptr<Inode>> copies;
        for (const auto& [path, dir] : dirs) {
            auto entries = dir.durable;
            // With two pending changes the random case keeps 0, 1 or 2 of them, always the oldest.
            size_t keep = landing == Landing::Nothing      ? 0
                          : landing == Landing::Everything ? dir.pending.size()
                                                           : random() % (dir.pending.size() + 1);
            for (size_t i = 0; i < keep; ++i) {
                const auto& op = dir.pending[i];
                if (op.inode) entries[op.name] = op.inode;
                else entries.erase(op.name);
            }
            auto& target = next->dirs[path];
            for (const auto& [name, inode] : entries) {
                auto& copy = copies[inode.get()];
                if (!copy) copy = std::make_shared<Inode>(Landed(*inode, landing, random));
                // What survived counts as synced: the new disk starts with nothing pending.
                target.live[name] = target.durable[name] = copy;
            }
        }
        return next;
    }

    engine::IoResult OpenAppend(const fs::path& path, std::unique_ptr<engine::WritableFile>& file) override {
        return Open(path, file, false);
    }
    engine::IoResult CreateTruncated(const fs::path& path, std::unique_ptr<engine::WritableFile>& file) override {
        return Open(path, file, true);
    }
    engine::IoResult ReadAll(const fs::path& path, std::string& content, std::uint64_t) override {
        std::lock_guard lock(mutex);
        if (!Step()) return {EIO};
        Dir* dir = DirOf(path);
        if (!dir) return {ENOENT};
        auto it = dir->live.find(path.filename().string());
        if (it == dir->live.end()) return {ENOENT};
        content = it->second->live;
        return {};
    }
    engine::IoResult Rename(const fs::path& from, const fs::path& to) override {
        std::lock_guard lock(mutex);
        if (!Step()) return {EIO};
        Dir* source = DirOf(from);
        Dir* target = DirOf(to);
        if (!source || !target) return {ENOENT};
        auto it = source->live.find(from.filename().string());
        if (it == source->live.end()) return {ENOENT};
        // Only the name moves. The inode stays the same, so handles already open go on writing to
        // the renamed file.
        auto inode = it->second;
        source->live.erase(it);
        // Two separate changes, so a cut can fall between them. If a.tmp and an older a were both
        // synced before a.tmp was renamed to a, keeping one change loses a.tmp while a still has
        // its old content.
        source->pending.push_back({from.filename().string(), nullptr});
        target->live[to.filename().string()] = inode;
        target->pending.push_back({to.filename().string(), inode});
        return {};
    }
    engine::IoResult Remove(const fs::path& path) override {
        std::lock_guard lock(mutex);
        if (!Step()) return {EIO};
        Dir* dir = DirOf(path);
        if (!dir || !dir->live.erase(path.filename().string())) return {ENOENT};
        // Until the folder is synced, the name is still in `durable` and can come back after a
        // reboot.
        dir->pending.push_back({path.filename().string(), nullptr});
        return {};
    }
    engine::IoResult CreateDirectories(const fs::path& path) override {
        std::lock_guard lock(mutex);
        if (!Step()) return {EIO};
        // Folders can't be created here: a known one succeeds, another is refused as on a
        // read-only disk.
        return dirs.count(path) ? engine::IoResult{} : engine::IoResult{EROFS};
    }
    engine::IoResult SyncDirectory(const fs::path& path) override {
        std::lock_guard lock(mutex);
        if (!Step()) return {EIO};
        auto it = dirs.find(path);
        if (it == dirs.end()) return {ENOENT};
        // Makes names durable, not the data behind them: a file whose own Sync was left out can
        // come back empty or in part.
        it->second.durable = it->second.live;
        it->second.pending.clear();
        return {};
    }
    // Takes no step, so it isn't counted and still answers after the cut; List does the same.
    bool Exists(const fs::path& path) override {
        std::lock_guard lock(mutex);
        if (dirs.count(path)) return true;
        Dir* dir = DirOf(path);
        return dir && dir->live.count(path.filename().string());
    }
    engine::IoResult List(const fs::path& folder, std::vector<std::string>& names) override {
        std::lock_guard lock(mutex);
        names.clear();
        auto it = dirs.find(folder);
        if (it == dirs.end()) return {ENOENT};
        for (const auto& entry : it->second.live) names.push_back(entry.first);
        return {};
    }

private:
    struct Change {
        bool truncate = false;
        size_t offset = 0;  // a truncate's new size
        std::string bytes;
    };
    // Replaying all of `pending` in order onto `durable` gives `live`. Each method that changes
    // one must keep this true, as Reboot relies on it.
    struct Inode {
        std::string live, durable;
        std::vector<Change> pending;  // since the last sync, oldest first

        void Truncate(size_t size) {
            live.resize(size);
            pending.push_back({true, size, {}});
        }
    };
    struct EntryChange {
        std::string name;
        std::shared_ptr<Inode> inode;  // null: removed
    };
    struct Dir {
        std::map<std::string, std::shared_ptr<Inode>> live, durable;
        std::vector<EntryChange> pending;
    };

    // Rebuilds one file's content from `durable`, deciding for each pending change whether and how
    // much of it lands.
    static Inode Landed(const Inode& inode, Landing landing, std::mt19937& random) {
        Inode out;
        out.live = inode.durable;
        const size_t landed = landing == Landing::Prefix ? random() % (inode.pending.size() + 1) : inode.pending.size();
        for (size_t i = 0; i < landed; ++i) {
            const Change& change = inode.pending[i];
            std::string bytes = change.bytes;
            if (landing == Landing::Nothing) break;
            // Only the last change to land is cut, to anything from no bytes to all of them. A
            // truncate carries no bytes and lands whole.
            if (landing == Landing::Prefix && i + 1 == landed && !bytes.empty()) bytes.resize(random() % (bytes.size() + 1));
            if (landing == Landing::Some) {
                // Each change draws its own fate, so a later write can land without an earlier
                // one. Cases 1 and 2 alter only bytes, so a truncate is either skipped by case 0
                // or lands whole.
                switch (random() % 4) {
                case 0: continue;
                // Always shorter than written: 4 bytes leave 0 to 3. The empty check avoids a
                // remainder by zero.
                case 1: bytes.resize(bytes.empty() ? 0 : random() % bytes.size()); break;
                case 2: bytes.assign(bytes.size(), '\0'); break;
                default: break;
                }
            }
            if (change.truncate) {
                out.live.resize(change.offset);
                continue;
            }
            // Fills the gap left by a lost write. With "ab" synced, then "cd" lost and "ef" landed
            // at offset 4, the file is "ab", two zero bytes, "ef".
            if (out.live.size() < change.offset) out.live.resize(change.offset, '\0');
            // Overwrites in place and keeps what lies beyond. If a truncate of "abcdef" to 0 was
            // lost and "xy" then landed at 0, the result is "xycdef".
            out.live.replace(change.offset, std::min(bytes.size(), out.live.size() - change.offset), bytes);
        }
        out.durable = out.live;
        return out;
    }

    // Holds the inode, not a path, so it keeps working after a rename or removal. It uses the
    // owner's mutex and step count, so the file system must outlive it.
    class File final : public engine::WritableFile {
    public:
        File(CrashFileSystem& owner, std::shared_ptr<Inode> node) : fs(owner), inode(std::move(node)) {}
        engine::IoResult Append(std::string_view data) override {
            std::lock_guard lock(fs.mutex);
            if (!fs.Step()) return {EIO};
            // Recorded before `live` grows, because the offset is the old end of the file.
            inode->pending.push_back({false, inode->live.size(), std::string(data)});
            inode->live.append(data);
            return {};
        }
        engine::IoResult Truncate(std::uint64_t size) override {
            std::lock_guard lock(fs.mutex);
            if (!fs.Step()) return {EIO};
            inode->Truncate(size);
            return {};
        }
        engine::IoResult Sync() override {
            std::lock_guard lock(fs.mutex);
            if (!fs.Step()) return {EIO};
            // Covers the content only. A new file's name still needs SyncDirectory, or the whole
            // file can be missing after a cut.
            inode->durable = inode->live;
            inode->pending.clear();
            return {};
        }

    private:
        CrashFileSystem& fs;
        std::shared_ptr<Inode> inode;
    };

    engine::IoResult Open(const fs::path& path, std::unique_ptr<engine::WritableFile>& file, bool truncate) {
        std::lock_guard lock(mutex);
        if (!Step()) return {EIO};
        Dir* dir = DirOf(path);
        if (!dir) return {ENOENT};
        // Adds a null entry for a new name, filled in just below. An existing file keeps its
        // inode, so even when truncated its synced content can return after a cut.
        auto& inode = dir->live[path.filename().string()];
        if (!inode) {
            inode = std::make_shared<Inode>();
            dir->pending.push_back({path.filename().string(), inode});
        }
        if (truncate) inode->Truncate(0);
        file = std::make_unique<File>(*this, inode);
        return {};
    }

    // Expects the caller to hold `mutex`, which can't be locked twice by one thread. An operation
    // that then returns ENOENT has still used a step.
    bool Step() {
        if (opsLeft == 0) return false;
        if (opsLeft > 0) --opsLeft;
        ++done;
        return true;
    }
    Dir* DirOf(const fs::path& path) {
        auto it = dirs.find(path.parent_path());
        return it == dirs.end() ? nullptr : &it->second;
    }

    mutable std::mutex mutex;
    std::map<fs::path, Dir> dirs;
    // Negative means no limit. Set to 3, three operations pass and the fourth fails with EIO, as
    // do those after it.
    int opsLeft = -1;
    int done = 0;
};

}  // namespace enginetest
