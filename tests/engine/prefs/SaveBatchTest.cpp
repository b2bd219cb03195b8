// Saves held back by batches: one save at the outermost end, and every frame's saves made before
// the frame is presented, whatever batch is open.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/engine/EngineFixture.h"
#include "engine/prefs/MemoryPreferenceStore.h"

namespace enginetest {
namespace {

using engine::SaveBatch;
using Lines = std::vector<std::string>;

// Writes "Save" into the backend's journal for each save it makes, beside the backend's "Present".
class JournalingStore : public engine::MemoryPreferenceStore {
public:
    void Save() override {
        const int before = saves;
        MemoryPreferenceStore::Save();
        if (saves != before && journal) journal->push_back("Save");
    }

    std::vector<std::string>* journal = nullptr;
};

TEST(SaveBatch, SavesInsideBecomeOneAtTheOutermostEndAndSaveNowKeepsTheBatchesOpen) {
    engine::MemoryPreferenceStore store;
    store.Save();
    EXPECT_EQ(store.saves, 1) << "outside a batch a save is made at once";
    {
        SaveBatch outer(store);
        store.Save();
        {
            SaveBatch inner(store);
            store.Save();
            store.Save();
        }
        EXPECT_EQ(store.saves, 1) << "the inner batch's end leaves them to the outer one";
        store.Save();
        EXPECT_EQ(store.saves, 1);
    }
    EXPECT_EQ(store.saves, 2) << "four saves asked for in the batches, one made";
    {
        SaveBatch outer(store);
        SaveBatch inner(store);
        store.Save();
        inner.SaveNow();
        EXPECT_EQ(store.saves, 3) << "saved now although the outer batch is open";
        inner.SaveNow();
        EXPECT_EQ(store.saves, 3) << "nothing held back, nothing saved";
        store.Save();
        EXPECT_EQ(store.saves, 3) << "the batches still hold saves back";
    }
    EXPECT_EQ(store.saves, 4);
    { SaveBatch empty(store); }
    EXPECT_EQ(store.saves, 4) << "a batch in which nothing asked for a save makes none";
}

// The test scene's recorders, over a store that journals its saves.
struct SavingWorld {
    SavingWorld() {
        store.journal = &w.backend.journal;
        w.UseStore(store);
        w.Load("Lifecycle");
        w.Frames(1);
        w.backend.recordDrawing = true;
    }
    Recorder& Get(const std::string& path) { return w.Get<Recorder>(path); }
    // The journal's saves and presents of the next frame.
    Lines Frame() {
        w.Take();
        w.Frames(1);
        Lines out;
        for (auto& line : w.Take())
            if (line == "Save" || line == "Present") out.push_back(line);
        return out;
    }

    JournalingStore store;  // outlives the world's engine
    TestWorld w;
};

engine::Routine SaveAtEndOfFrame(Recorder& r) {
    co_await engine::WaitForEndOfFrame{};
    r.engine().Prefs().Save();
}

TEST(SaveBatch, AFramesSavesAreOneMadeBeforeItIsPresentedAndAQuietFrameMakesNone) {
    SavingWorld w;
    EXPECT_EQ(w.Frame(), (Lines{"Present"}));
    w.Get("A").onUpdate = [](Recorder& r) {
        if (r.engine().FrameCount() != 3) return;
        r.engine().Prefs().SetInt("Cash", 1);
        r.engine().Prefs().Save();
        r.engine().Prefs().Save();
        r.StartCoroutine(SaveAtEndOfFrame(r));
    };
    w.Get("B").onUpdate = [](Recorder& r) {
        if (r.engine().FrameCount() == 3) r.engine().Prefs().Save();
    };
    EXPECT_EQ(w.Frame(), (Lines{"Save", "Present"})) << "four saves asked for in the frame, one made before its present";
    EXPECT_EQ(w.Frame(), (Lines{"Present"}));
}

// A batch that lives across frames (a routine waiting with one open) holds nothing back past a present.
engine::Routine SaveEachFrameInsideOneBatch(Recorder& r, std::optional<SaveBatch>& batch) {
    batch.emplace(r.engine().Prefs());
    for (int i = 0; i < 3; ++i) {
        r.engine().Prefs().Save();
        co_await engine::WaitForNextFrame{};
    }
    batch.reset();
}

TEST(SaveBatch, ABatchHeldAcrossFramesStillSavesEachFramesSavesBeforeItsPresent) {
    SavingWorld w;
    std::optional<SaveBatch> batch;
    w.Get("A").onUpdate = [&](Recorder& r) {
        if (r.engine().FrameCount() == 3) r.StartCoroutine(SaveEachFrameInsideOneBatch(r, batch));
    };
    w.Frame();
    for (int frame = 3; frame <= 5; ++frame) EXPECT_EQ(w.Frame(), (Lines{"Save", "Present"})) << "frame " << frame;
    EXPECT_EQ(w.Frame(), (Lines{"Present"}));
    EXPECT_FALSE(batch.has_value());
}

}  // namespace
}  // namespace enginetest
