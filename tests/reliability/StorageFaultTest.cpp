// The real game playing on while each of the store's file operations fails with ENOSPC or EIO,
// once or for good: the player's data already on disk is never lost, the failure is logged once,
// moves and merges go on, and once storage works again a save writes everything.
#include <cerrno>
#include <mutex>

#include "engine/prefs/FilePreferenceStore.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

enum class Op { MakeFolder, OpenAppend, Create, Append, Truncate, Sync, Rename, SyncFolder, Remove, Read };

const char* OpName(Op op) {
    switch (op) {
    case Op::MakeFolder: return "MakeFolder";
    case Op::OpenAppend: return "OpenAppend";
    case Op::Create: return "Create";
    case Op::Append: return "Append";
    case Op::Truncate: return "Truncate";
    case Op::Sync: return "Sync";
    case Op::Rename: return "Rename";
    case Op::SyncFolder: return "SyncFolder";
    case Op::Remove: return "Remove";
    case Op::Read: return "Read";
    }
    return "?";
}

// The real file system, with one kind of operation failing on demand: the next call only, or
// every call until disarmed. A failing write lands half its bytes first, as a full disk does.
class FailingFileSystem final : public engine::FileSystem {
public:
    void Arm(Op op, int error, bool forGood) {
        std::lock_guard lock(mutex);
        armed = op, errorValue = error, persistent = forGood, active = true;
    }
    void Disarm() {
        std::lock_guard lock(mutex);
        active = false;
    }
    int Failures() const {
        std::lock_guard lock(mutex);
        return failures;
    }

    engine::IoResult OpenAppend(const fs::path& path, std::unique_ptr<engine::WritableFile>& file) override {
        if (int e = Fails(Op::OpenAppend)) return {e};
        return Wrap(real.OpenAppend(path, file), file);
    }
    engine::IoResult CreateTruncated(const fs::path& path, std::unique_ptr<engine::WritableFile>& file) override {
        if (int e = Fails(Op::Create)) return {e};
        return Wrap(real.CreateTruncated(path, file), file);
    }
    engine::IoResult ReadAll(const fs::path& path, std::string& content, std::uint64_t maxBytes) override {
        if (int e = Fails(Op::Read)) return {e};
        return real.ReadAll(path, content, maxBytes);
    }
    engine::IoResult Rename(const fs::path& from, const fs::path& to) override {
        if (int e = Fails(Op::Rename)) return {e};
        return real.Rename(from, to);
    }
    engine::IoResult Remove(const fs::path& path) override {
        if (int e = Fails(Op::Remove)) return {e};
        return real.Remove(path);
    }
    engine::IoResult CreateDirectories(const fs::path& path) override {
        if (int e = Fails(Op::MakeFolder)) return {e};
        return real.CreateDirectories(path);
    }
    engine::IoResult SyncDirectory(const fs::path& path) override {
        if (int e = Fails(Op::SyncFolder)) return {e};
        return real.SyncDirectory(path);
    }
    bool Exists(const fs::path& path) override { return real.Exists(path); }
    engine::IoResult List(const fs::path& folder, std::vector<std::string>& names) override {
        return real.List(folder, names);
    }

private:
    class File final : public engine::WritableFile {
    public:
        File(FailingFileSystem& owner, std::unique_ptr<engine::WritableFile> file) : fs(owner), inner(std::move(file)) {}
        engine::IoResult Append(std::string_view data) override {
            if (int e = fs.Fails(Op::Append)) {
                (void)inner->Append(data.substr(0, data.size() / 2));
                return {e};
            }
            return inner->Append(data);
        }
        engine::IoResult Truncate(std::uint64_t size) override {
            if (int e = fs.Fails(Op::Truncate)) return {e};
            return inner->Truncate(size);
        }
        engine::IoResult Sync() override {
            if (int e = fs.Fails(Op::Sync)) return {e};
            return inner->Sync();
        }

    private:
        FailingFileSystem& fs;
        std::unique_ptr<engine::WritableFile> inner;
    };

    engine::IoResult Wrap(engine::IoResult result, std::unique_ptr<engine::WritableFile>& file) {
        if (result.Ok()) file = std::make_unique<File>(*this, std::move(file));
        return result;
    }
    int Fails(Op op) {
        std::lock_guard lock(mutex);
        if (!active || op != armed) return 0;
        if (!persistent) active = false;
        ++failures;
        return errorValue;
    }

    engine::FileSystem& real = engine::PosixFileSystem();
    mutable std::mutex mutex;
    Op armed = Op::Read;
    int errorValue = 0;
    bool persistent = false, active = false;
    int failures = 0;
};

// Lines the store wrote; the game's own lines are not this test's business.
size_t StoreErrors(const engine::Log& log) {
    size_t n = 0;
    for (const auto& line : log.AllLines())
        n += line.level == engine::LogLevel::Error && line.text.starts_with("preferences:");
    return n;
}

std::string StoreLines(const engine::Log& log) {
    std::string text;
    for (const auto& line : log.AllLines())
        if (line.text.starts_with("preferences:")) text += line.text + "\n";
    return text;
}

// What the next start of the game would find, read from a copy so the folder stays as it is.
std::int32_t CashOnDisk(const fs::path& folder, const fs::path& scratch, size_t* errors = nullptr) {
    const fs::path copy = scratch / "copy";
    std::error_code ignored;
    fs::remove_all(copy, ignored);
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), copy / entry.path().filename(), ignored);
    engine::Log log;
    log.echoToStderr = false;
    engine::FilePreferenceStore store(copy, &log);
    if (errors) *errors = StoreErrors(log);
    return store.GetInt("Cash", -1);
}

// A board on which a move left merges ten pairs.
constexpr const char* PairsBoard = "setboard 2 2 4 4 0 8 8 2 2 0 4 4 16 16 0 2 2 8 8 0 32 32 4 4 0";

struct FaultCase {
    Op op;
    int error;
    bool persistent;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << OpName(c.op) << (c.error == ENOSPC ? " ENOSPC" : " EIO") << (c.persistent ? " for good" : " once");
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) {
    return std::string(OpName(info.param.op)) + (info.param.error == ENOSPC ? "Enospc" : "Eio") +
           (info.param.persistent ? "ForGood" : "Once");
}

class StorageFault : public ::testing::TestWithParam<FaultCase> {
protected:
    // Merges on the live board and returns the coins the game then holds in memory.
    static std::int32_t PlayMerges(HeadlessGame& game, engine::PreferenceStore& store, int moves) {
        for (int i = 0; i < moves; ++i) {
            auto answer = game.driver->Execute(PairsBoard);
            EXPECT_TRUE(answer.ok) << answer.error;
            const std::int32_t before = store.GetInt("Cash");
            game.engine->QueueKey(i % 2 ? engine::Key::Right : engine::Key::Left);
            game.engine->RunFrame();
            game.Settle();
            EXPECT_GT(store.GetInt("Cash"), before) << "the move made no merge: the game stopped";
        }
        return store.GetInt("Cash");
    }

    ScratchFolder scratch{"karvo-fault"};
};

TEST_P(StorageFault, OldDataStaysTheFailureIsLoggedOnceAndALaterSaveWritesEverything) {
    const FaultCase c = GetParam();
    const fs::path folder = scratch.path / "store";
    engine::FilePreferenceStoreOptions options;
    options.syncDelay = 0ms;
    options.compactBytes = 600;  // compactions, and so their creates, renames and removes, run often
    options.compactFactor = 0;

    // A player's earlier session, ended normally. A missing folder is where creating it can fail.
    std::int32_t saved = 0;
    if (c.op != Op::MakeFolder) {
        engine::Log log;
        engine::FilePreferenceStore store(folder, &log, nullptr, options);
        HeadlessGame game(store, 1);
        ASSERT_TRUE(game.Start("MainScene"));
        saved = PlayMerges(game, store, 3);
    }
    if (c.op != Op::MakeFolder) {
        ASSERT_EQ(CashOnDisk(folder, scratch.path), saved);
    }
    // A torn end, as a crash leaves it, is what the store cuts off before its next append.
    if (c.op == Op::Truncate) {
        std::ofstream tail(folder / std::string(engine::FilePreferenceStore::JournalName), std::ios::app | std::ios::binary);
        tail << "KVPR\x10";
    }

    FailingFileSystem disk;
    engine::Log log;
    log.echoToStderr = false;
    std::int32_t inMemory = 0;
    {
        if (c.op == Op::Read) disk.Arm(c.op, c.error, c.persistent);
        engine::FilePreferenceStore store(folder, &log, &disk, options);
        HeadlessGame game(store, 2);
        ASSERT_TRUE(game.Start("MainScene"));
        if (c.op != Op::Read) disk.Arm(c.op, c.error, c.persistent);
        for (int round = 0; round < 4; ++round) {
            inMemory = PlayMerges(game, store, 3);
            store.Flush();  // the worker meets the fault too
            if (c.op != Op::MakeFolder) {
                size_t errors = 0;
                EXPECT_GE(CashOnDisk(folder, scratch.path, &errors), saved) << "round " << round;
                EXPECT_EQ(errors, 0u) << "round " << round;
            }
        }
        ASSERT_GT(disk.Failures(), 0) << "the operation never ran: the case proves nothing";
        EXPECT_LE(StoreErrors(log), 1u) << StoreLines(log);
        if (c.persistent) {
            EXPECT_EQ(StoreErrors(log), 1u) << StoreLines(log);
        }

        disk.Disarm();
        inMemory = PlayMerges(game, store, 1);
        game.driver.reset();
        game.engine.reset();
        store.Flush();
    }
    EXPECT_LE(StoreErrors(log), 1u) << StoreLines(log);

    size_t errors = 0;
    const std::int32_t onDisk = CashOnDisk(folder, scratch.path, &errors);
    EXPECT_EQ(errors, 0u);
    if (c.op == Op::Read && c.persistent) {
        // Nothing could be read, so nothing was written over it: the next start has the old state.
        EXPECT_EQ(onDisk, saved);
    } else {
        EXPECT_EQ(onDisk, inMemory) << StoreLines(log);
    }
}

std::vector<FaultCase> AllCases() {
    std::vector<FaultCase> cases;
    // Removing runs only to clean up after another failure, and its result is ignored.
    for (Op op : {Op::MakeFolder, Op::OpenAppend, Op::Create, Op::Append, Op::Truncate, Op::Sync, Op::Rename,
                  Op::SyncFolder, Op::Read})
        for (int error : {ENOSPC, EIO})
            for (bool persistent : {false, true}) cases.push_back({op, error, persistent});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, StorageFault, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace reliability
