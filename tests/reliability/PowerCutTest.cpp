// Power cuts at every operation of a run of saves, with the disk doing what real disks do with
// data nobody synced: dropping it, keeping all of it, keeping it in order up to a point with the
// last write cut short, or landing each write whole, short, as zeros or not at all; folder entries
// not synced land as a prefix of their changes. Whatever is left must load as a state no older
// than the last Flush() that returned, the keys saved together must agree, and later starts must
// neither go back nor complain.
#include "tests/support/CrashFileSystem.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

using enginetest::CrashFileSystem;

// What a cut keeps of the writes nobody synced.
struct Disk {
    const char* name;
    CrashFileSystem::Landing landing;
    int seeds;  // disks per crash point, seeded cut * seedStride + seedOffset + i
    int seedStride, seedOffset;
    // Whether the first start must be clean: a disk that keeps order never shows a record torn in
    // the middle, while one that reorders may (the journal is then kept aside and reported).
    bool firstStartClean;
};

constexpr Disk Disks[] = {
    {"nothing unsynced", CrashFileSystem::Landing::Nothing, 1, 8, 0, true},
    {"everything", CrashFileSystem::Landing::Everything, 1, 8, 1, true},
    {"torn: in order up to a point", CrashFileSystem::Landing::Prefix, 1, 1, 0, true},
    {"reordered, torn or zeroed", CrashFileSystem::Landing::Some, 6, 8, 2, false},
};

// A run of saves: each sets a counter, a mirror of it and one of a few pads, flushing now and then.
struct SaveRun {
    std::int32_t saves;
    std::uint64_t compactBytes;
    int pads;
    size_t padLength;  // grows by the save's number when growing
    bool padGrows;
    int flushEvery;  // the first save flushes, before any compaction
};

constexpr SaveRun Runs[] = {
    {30, 400, 4, 30, false, 7},  // small state, compacted often
    {40, 500, 3, 40, true, 6},   // a growing state
};

engine::FilePreferenceStoreOptions OptionsOf(const SaveRun& run) {
    engine::FilePreferenceStoreOptions options;
    options.syncDelay = 0ms;
    options.compactBytes = run.compactBytes;
    options.compactFactor = 0;
    return options;
}

// Plays the run on the disk; returns the last save that a returned Flush() had made durable
// before the cut.
std::int32_t Play(const SaveRun& run, const fs::path& folder, CrashFileSystem& disk) {
    engine::Log quiet;
    quiet.echoToStderr = false;
    engine::FilePreferenceStore store(folder, &quiet, &disk, OptionsOf(run));
    std::int32_t durable = 0;
    for (std::int32_t i = 1; i <= run.saves; ++i) {
        store.SetInt("Cash", i);
        store.SetString("Mirror", std::to_string(i));
        store.SetString("pad" + std::to_string(i % run.pads), std::string(run.padLength + (run.padGrows ? i : 0), 'p'));
        store.Save();
        if (i % run.flushEvery == 1) {
            store.Flush();
            if (!disk.Cut()) durable = i;
        }
    }
    return durable;
}

TEST(PowerCut, EveryCrashPointOnDisksThatDropKeepTearReorderOrZeroUnsyncedWrites) {
    const fs::path folder = "/disk/karvo";
    for (size_t r = 0; r < std::size(Runs); ++r) {
        const SaveRun& run = Runs[r];
        const auto options = OptionsOf(run);
        CrashFileSystem whole(folder);
        Play(run, folder, whole);
        const int totalOps = whole.OpsDone();
        ASSERT_GT(totalOps, run.saves);

        int damagedStarts = 0, loads = 0;
        for (int cut = 0; cut <= totalOps; ++cut) {
            CrashFileSystem disk(folder);
            disk.CutAfter(cut);
            const std::int32_t durable = Play(run, folder, disk);
            for (const Disk& kind : Disks) {
                for (int seed = 0; seed < kind.seeds; ++seed) {
                    SCOPED_TRACE("run " + std::to_string(r) + ", power cut after " + std::to_string(cut) +
                                 " operations, disk keeping " + kind.name + " (seed " + std::to_string(seed) + ")");
                    auto rebooted = disk.Reboot(kind.landing, static_cast<std::uint32_t>(cut * kind.seedStride + kind.seedOffset + seed));
                    engine::Log after;
                    after.echoToStderr = false;
                    std::int32_t count = 0;
                    {
                        engine::FilePreferenceStore store(folder, &after, rebooted.get(), options);
                        count = store.GetInt("Cash");
                        EXPECT_GE(count, durable);
                        EXPECT_EQ(store.GetString("Mirror", "0"), std::to_string(count));
                    }
                    ++loads;
                    damagedStarts += ErrorCount(after) > 0;
                    if (kind.firstStartClean) {
                        EXPECT_EQ(ErrorCount(after), 0u) << ErrorLines(after);
                    }
                    // Starts that save nothing must not go back either: what the first one set
                    // aside or compacted is what the next one finds, and clean.
                    {
                        engine::Log second;
                        second.echoToStderr = false;
                        engine::FilePreferenceStore store(folder, &second, rebooted.get(), options);
                        EXPECT_EQ(store.GetInt("Cash"), count) << "the second start without a save";
                        EXPECT_EQ(store.GetString("Mirror", "0"), std::to_string(count));
                        EXPECT_EQ(ErrorCount(second), 0u) << ErrorLines(second);
                        // The state found is saved again, and the next start finds it clean.
                        store.SetInt("Restarted", 1);
                        store.Save();
                    }
                    engine::Log third;
                    third.echoToStderr = false;
                    engine::FilePreferenceStore again(folder, &third, rebooted.get(), options);
                    EXPECT_EQ(again.GetInt("Cash"), count);
                    EXPECT_EQ(again.GetInt("Restarted"), 1);
                    EXPECT_EQ(ErrorCount(third), 0u) << ErrorLines(third);
                }
            }
        }
        std::cout << "[ power cut ] run " << r << ": " << loads << " disks after " << totalOps + 1
                  << " crash points; " << damagedStarts << " starts reported the journal as damaged\n";
    }
}

}  // namespace
}  // namespace reliability
