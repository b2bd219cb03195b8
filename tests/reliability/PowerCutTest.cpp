// Power cuts at every operation of a run of saves, with the disk doing what real disks do with
// data nobody synced: dropping it, writing only some of it, out of order, cut short, or as zeros
// where the size grew but the data never arrived; folder entries not synced land as a prefix of
// their changes. Several such disks per crash point. Whatever is left must load as a state no
// older than the last Flush() that returned, and the keys saved together must agree.
#include "tests/support/CrashFileSystem.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

using enginetest::CrashFileSystem;

TEST(PowerCut, EveryCrashPointWithDisksThatDropReorderTearOrZeroUnsyncedWrites) {
    const fs::path folder = "/disk/karvo";
    engine::FilePreferenceStoreOptions options;
    options.syncDelay = 0ms;
    options.compactBytes = 500;
    options.compactFactor = 0;
    constexpr std::int32_t Saves = 40;
    constexpr int Variants = 8;

    // Returns the last save that a returned Flush() had made durable before the cut.
    auto run = [&](CrashFileSystem& disk) {
        engine::Log quiet;
        quiet.echoToStderr = false;
        engine::FilePreferenceStore store(folder, &quiet, &disk, options);
        std::int32_t durable = 0;
        for (std::int32_t i = 1; i <= Saves; ++i) {
            store.SetInt("Cash", i);
            store.SetString("Mirror", std::to_string(i));
            store.SetString("pad" + std::to_string(i % 3), std::string(40 + i, 'p'));
            store.Save();
            if (i % 6 == 1) {
                store.Flush();
                if (!disk.Cut()) durable = i;
            }
        }
        return durable;
    };
    CrashFileSystem whole(folder);
    run(whole);
    const int totalOps = whole.OpsDone();
    ASSERT_GT(totalOps, Saves);

    int damagedStarts = 0, loads = 0;
    for (int cut = 0; cut <= totalOps; ++cut) {
        CrashFileSystem disk(folder);
        disk.CutAfter(cut);
        const std::int32_t durable = run(disk);
        for (int variant = 0; variant < Variants; ++variant) {
            SCOPED_TRACE("power cut after " + std::to_string(cut) + " operations, disk " + std::to_string(variant));
            const auto landing = variant == 0   ? CrashFileSystem::Landing::Nothing
                                 : variant == 1 ? CrashFileSystem::Landing::Everything
                                                : CrashFileSystem::Landing::Some;
            auto rebooted = disk.Reboot(landing, static_cast<std::uint32_t>(cut * Variants + variant));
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
            // Starts that save nothing must not go back either: what the first one set aside or
            // compacted is what the next one finds, and clean.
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
    // A record torn by a reordered write with a whole one after it reads as damage: the journal is
    // kept aside and reported, and the newest state is still the one used (checked above).
    std::cout << "[ power cut ] " << loads << " disks after " << totalOps + 1 << " crash points; " << damagedStarts
              << " starts reported the journal as damaged\n";
}

}  // namespace
}  // namespace reliability
