/*
 * Runs the file-backed preference store against real temporary folders and compares what it reads
 * back with what was written. The usual path is: a fixture supplies a new folder and a silent log,
 * Open builds a store, changes and Save go through it, it is closed, and a second store on the
 * same folder is checked against a map model. FaultyFileSystem sits between store and disk to
 * count, fail, tear or delay operations, while other tests kill a forked child or plant damaged
 * bytes. A worker thread also writes the files, so tests flush or close a store, or hold the
 * worker, before judging its output.
 */
#include "engine/prefs/FilePreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Model = std::map<std::string, PrefValue, std::less<>>;

// Owns one folder for its lifetime. Copying is deleted because two owners would both remove the
// same tree.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X's inside the buffer it is given, so the pattern must be a
        // writable string. The path is set only on success; an empty path tells the destructor
        // there is nothing to remove.
        std::string pattern = (fs::temp_directory_path() / "karvo-prefs-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    fs::path path;
};

// A missing or unreadable file comes back as an empty string, so a comparison with non-empty
// content fails instead of the helper throwing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates the parent folders first, which lets a test plant files for a store that has never been
// opened. The length comes from the view, so zero bytes are written like any others.
void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Floats are compared by bits, because == would reject a NaN that was stored correctly and would
// accept 0.0 where -0.0 was stored. The index check comes first: int 10 and float 10.0 are
// different values here, and std::get on the wrong type would throw.
bool Same(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

// Used for failure messages. Whatever is neither int nor float is read as a string, so a PrefValue
// of a further type would make std::get throw.
std::string Show(const std::optional<PrefValue>& v) {
    if (!v) return "(absent)";
    if (const auto* i = std::get_if<std::int32_t>(&*v)) return "int " + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&*v)) return "float " + std::to_string(*f);
    return "string \"" + std::get<std::string>(*v) + "\"";
}

// The store has no way to list keys, so absent keys are checked against the names a test uses.
void ExpectState(const PreferenceStore& store, const Model& expected, const std::vector<std::string>& allKeys,
                 const std::string& where) {
    // Uses EXPECT rather than ASSERT, so one run lists every wrong key instead of stopping at the
    // first.
    for (const auto& [key, value] : expected) {
        auto got = store.Get(key);
        EXPECT_TRUE(got && Same(*got, value)) << where << ": key '" << key << "' is " << Show(got) << ", expected "
                                              << Show(value);
    }
    // Catches keys that came back from the dead. A key in neither the model nor this list goes
    // unnoticed, so a test has to pass every name it ever used.
    for (const auto& key : allKeys) {
        if (expected.count(key)) continue;
        EXPECT_FALSE(store.HasKey(key)) << where << ": key '" << key << "' should be gone";
    }
}

// The comparison yields a bool, which adds 1 for an error line and 0 for any other.
size_t ErrorCount(const Log& log) {
    size_t n = 0;
    for (const auto& line : log.AllLines()) n += line.level == LogLevel::Error;
    return n;
}

// Appended to failing assertions, so that an unexpected error count shows the lines behind it.
std::string LogText(const Log& log) {
    std::string text;
    for (const auto& line : log.AllLines())
        text += (line.level == LogLevel::Error ? "[error] " : "[info] ") + line.text + "\n";
    return text;
}

// Forwards to the real file system, failing or tearing chosen operations on demand.
class FaultyFileSystem : public FileSystem {
public:
    // Each holds an errno value to return, with 0 meaning the call goes through. They are atomic
    // because the test switches faults on and off while the store's worker may be in the middle of
    // a call.
    std::atomic<int> failMakeFolder {0}, failOpen {0}, failCreate {0}, failWrite {0}, failSync {0}, failRename {0};
    std::atomic<bool> tearWrites {false};  // a failing write lands half its bytes first
    std::atomic<bool> skipSync {false};    // keeps loops over many files fast
    // Counts Append calls, including those that then fail.
    std::atomic<int> writes {0};
    // Counts the bytes a caller asked to write, even when a torn write lands only half of them or
    // none reach the disk.
    std::atomic<std::uint64_t> bytesWritten {0};
    // Counts file syncs, also failed and skipped ones. Directory syncs are not included.
    std::atomic<int> syncs {0};
    // Unlike the fields above this is not atomic, so it has to be set before a store starts using
    // the file system.
    std::function<void(const fs::path&)> onSync;  // runs before each file sync, on the syncing thread

    IoResult OpenAppend(const fs::path& path, std::unique_ptr<WritableFile>& file) override {
        // The atomic is loaded once into e, so the value tested and the value returned agree even
        // if the test clears the fault in between.
        if (int e = failOpen) return {e};
        std::unique_ptr<WritableFile> real;
        IoResult result = PosixFileSystem().OpenAppend(path, real);
        // The real file is wrapped only after a good open; on failure the caller's pointer stays
        // as it was.
        if (result.Ok()) file = std::make_unique<File>(*this, path, std::move(real));
        return result;
    }
    // failOpen hits both ways of opening, failCreate just this one. That lets a test block the
    // building of replacement files while appending still works.
    IoResult CreateTruncated(const fs::path& path, std::unique_ptr<WritableFile>& file) override {
        if (int e = failOpen) return {e};
        if (int e = failCreate) return {e};
        std::unique_ptr<WritableFile> real;
        IoResult result = PosixFileSystem().CreateTruncated(path, real);
        if (result.Ok()) file = std::make_unique<File>(*this, path, std::move(real));
        return result;
    }
    IoResult ReadAll(const fs::path& path, std::string& content, std::uint64_t maxBytes) override {
        return PosixFileSystem().ReadAll(path, content, maxBytes);
    }
    // Replacing a file after compaction and putting a damaged one aside both depend on renames, so
    // failRename can break either.
    IoResult Rename(const fs::path& from, const fs::path& to) override {
        if (int e = failRename) return {e};
        return PosixFileSystem().Rename(from, to);
    }
    IoResult Remove(const fs::path& path) override { return PosixFileSystem().Remove(path); }
    IoResult CreateDirectories(const fs::path& path) override {
        if (int e = failMakeFolder) return {e};
        return PosixFileSystem().CreateDirectories(path);
    }
    // failSync does not reach directory syncs; they are either real or skipped.
    IoResult SyncDirectory(const fs::path& path) override {
        return skipSync ? IoResult {} : PosixFileSystem().SyncDirectory(path);
    }
    bool Exists(const fs::path& path) override { return PosixFileSystem().Exists(path); }
    IoResult List(const fs::path& folder, std::vector<std::string>& names) override {
        return PosixFileSystem().List(folder, names);
    }

private:
    // Keeps a reference to the file system that made it, so that object must outlive the store.
    // The tests ensure this by declaring it before the store or as a fixture member.
    class File : public WritableFile {
    public:
        File(FaultyFileSystem& owner, fs::path at, std::unique_ptr<WritableFile> file)
            : fs(owner), path(std::move(at)), real(std::move(file)) {}
        IoResult Append(std::string_view data) override {
            ++fs.writes;
            fs.bytesWritten += data.size();
            if (int e = fs.failWrite) {
                // For a 100-byte record this leaves 50 bytes in the real file while the caller is
                // told the write failed, as a disk filling up midway would. The inner result is
                // dropped because the injected error is what counts.
                if (fs.tearWrites) (void)real->Append(data.substr(0, data.size() / 2));
                return {e};
            }
            return real->Append(data);
        }
        IoResult Truncate(std::uint64_t size) override { return real->Truncate(size); }
        IoResult Sync() override {
            // The hook runs before the counter and the fault check, so a hook that blocks holds
            // the sync back entirely.
            if (fs.onSync) fs.onSync(path);
            ++fs.syncs;
            if (int e = fs.failSync) return {e};
            return fs.skipSync ? IoResult {} : real->Sync();
        }

    private:
        // The member hides the namespace alias of the same name, yet fs::path below still
        // compiles: a name in front of :: is looked up among namespaces and types, not variables.
        FaultyFileSystem& fs;
        fs::path path;
        std::unique_ptr<WritableFile> real;
    };
};

// GoogleTest builds a new fixture for every test, so folders and log lines never carry over. The
// log is shared by the stores a test opens without naming another, which lets one ErrorCount at
// the end cover the whole test.
class FilePrefsTest : public ::testing::Test {
protected:
    FilePrefsTest() { log.echoToStderr = false; }

    // Nested and missing, so every test also covers creating the folder.
    fs::path Folder(std::string_view name = "store") const { return temp.path / "data" / std::string(name); }
    // Built from the store's own name constants, so planted and inspected files are those the
    // store really uses.
    fs::path Journal(std::string_view name = "store") const {
        return Folder(name) / std::string(FilePreferenceStore::JournalName);
    }
    fs::path Snapshot(std::string_view name = "store") const {
        return Folder(name) / std::string(FilePreferenceStore::SnapshotName);
    }
    // A null log means the fixture's log. A null file system is handed on unchanged, which the
    // tests use when no faults or counters are wanted.
    std::unique_ptr<FilePreferenceStore> Open(std::string_view name = "store", FileSystem* fileSystem = nullptr,
                                              FilePreferenceStoreOptions options = {}, Log* to = nullptr) {
        return std::make_unique<FilePreferenceStore>(Folder(name), to ? to : &log, fileSystem, options);
    }

    // Removed when the fixture goes. Stores in this process are locals of the test bodies, so they
    // have closed their files by then.
    TempDir temp;
    Log log;
};

// ---------------------------------------------------------------------------------------------
// Round trips

TEST_F(FilePrefsTest, EveryTypeAndDeleteSurvivesReopen) {
    // These are the edges of each type. Strings holding a zero byte are built with an explicit
    // length, since a plain literal would end there: "key\0with nul" is 12 bytes, not 3.
    const Model values = {
        {"int.zero", 0},
        {"int.min", std::numeric_limits<std::int32_t>::min()},
        {"int.max", std::numeric_limits<std::int32_t>::max()},
        {"int.negative", -1},
        {"float.half", 1.5f},
        {"float.negativeZero", -0.0f},
        {"float.infinity", std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"string.empty", std::string()},
        {"string.utf8", std::string("h\xC3\xA4st \xF0\x9F\x90\x8E")},
        {"string.nul", std::string("a\0b", 3)},
        {"string.long", std::string(100000, 'x')},
        {"", std::string("empty key")},
        {std::string("key\0with nul", 12), 7},
        {"\xE2\x82\xAC.key", 3.25f},
    };
    // The list keeps the names after the model has shrunk, so the later checks can prove that
    // cleared keys are really gone.
    std::vector<std::string> keys;
    for (const auto& entry : values) keys.push_back(entry.first);
    keys.push_back("deleted");

    {
        // The deletion is saved separately from the value, so reopening has to apply a removal on
        // top of a key that an earlier save had stored.
        auto store = Open();
        for (const auto& [key, value] : values) store->Set(key, value);
        store->SetInt("deleted", 5);
        store->Save();
        store->DeleteKey("deleted");
        store->Save();
    }
    {
        auto store = Open();
        ExpectState(*store, values, keys, "first reopen");
        // Type changes and a full clear are changes like any other.
        store->DeleteAll();
        // The key held an int before the clear. Coming back as text shows that neither the old
        // value nor its type survives.
        store->SetString("int.zero", "now text");
        store->Save();
    }
    auto store = Open();
    ExpectState(*store, {{"int.zero", std::string("now text")}}, keys, "after clear");
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

// The typed reads take the stored value in place: after deletes, a clear and type changes each
// read is the current value, never a freed one.
TEST_F(FilePrefsTest, ReadsAfterDeletesAndClearsAreTheCurrentValues) {
    auto store = Open();
    Model model;
    // Walks 300 names although the first step sets 200, so absent keys are covered from the start.
    // The ASSERTs leave just this lambda; the test goes on with the next step.
    auto check = [&](const char* when) {
        for (int i = 0; i < 300; ++i) {
            const std::string key = "key." + std::to_string(i);
            auto it = model.find(key);
            SCOPED_TRACE(std::string(when) + " " + key);
            ASSERT_EQ(store->HasKey(key), it != model.end());
            const PrefValue* found = store->Find(key);
            ASSERT_EQ(found != nullptr, it != model.end());
            if (!found) continue;
            EXPECT_TRUE(SamePrefValue(*found, it->second));
            // Asking for an int where text is stored must give the fallback. -1 is never stored,
            // so a fallback cannot be mistaken for a value.
            EXPECT_EQ(store->GetInt(key, -1), std::holds_alternative<std::int32_t>(it->second) ? std::get<std::int32_t>(it->second) : -1);
        }
    };
    for (int i = 0; i < 200; ++i) store->SetInt("key." + std::to_string(i), i), model["key." + std::to_string(i)] = i;
    check("set");
    for (int i = 0; i < 200; i += 2) store->DeleteKey("key." + std::to_string(i)), model.erase("key." + std::to_string(i));
    check("half deleted");
    // Multiples of three mix the cases: key.3 turns from int to text, key.6 was deleted and is
    // added again, and key.201 is new.
    for (int i = 0; i < 300; i += 3) {
        const std::string key = "key." + std::to_string(i);
        store->SetString(key, std::string(40, static_cast<char>('a' + i % 26)));
        model[key] = std::string(40, static_cast<char>('a' + i % 26));
    }
    check("set again as text");
    store->DeleteAll();
    model.clear();
    check("cleared");
    // Shows that the store takes new values after a clear, and that this key returns with its new
    // type alone.
    store->SetFloat("key.7", 0.5f);
    model["key.7"] = 0.5f;
    check("one after the clear");
}

// A text that only grows (the kept game's moves) costs the journal what it gained; any other
// change between two saves writes it whole. Random edits, saved at random moments and read back
// after each reopen, catch a grown text written against the wrong base.
TEST_F(FilePrefsTest, TextsThatGrowWriteWhatTheyGainedAndReadBackWhole) {
    FaultyFileSystem counting;
    counting.skipSync = true;
    {
        auto store = Open("sizes", &counting);
        store->SetString("moves", std::string(200, 'L'));
        store->Save();
        // Taken after the first save, so the header and the full 200 letters are not part of the
        // difference. One more letter may cost under 60 bytes, enough for a record's overhead but
        // not for the whole text.
        const std::uint64_t before = counting.bytesWritten;
        store->SetString("moves", std::string(201, 'L'));
        store->Save();
        EXPECT_LT(counting.bytesWritten - before, 60u) << "a letter more wrote the whole text again";
    }
    EXPECT_EQ(Open("sizes")->GetString("moves"), std::string(201, 'L'));

    // A fixed seed repeats the same edits in every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(17);
    Model model;
    const std::vector<std::string> keys = {"a", "b", "c"};
    auto store = Open();
    for (int step = 0; step < 3000; ++step) {
        const std::string& key = keys[random() % keys.size()];
        auto it = model.find(key);
        const std::string* text = it == model.end() ? nullptr : std::get_if<std::string>(&it->second);
        // Starts from nothing when the key is absent or holds an int, so the next text is then a
        // new value and not a grown one.
        const std::string old = text ? *text : std::string();
        std::string next;
        // Half of the draws fall to the default and grow the text. The int and delete cases
        // continue past the save below, leaving their change pending for a later save or for the
        // close.
        switch (random() % 8) {
            case 0: next = old.substr(0, old.size() / 2); break;                  // shrinks
            case 1: next = "x" + old; break;                                        // changes at the front
            case 2: store->SetInt(key, step), model[key] = step; continue;         // no longer text
            case 3: store->DeleteKey(key), model.erase(key); continue;
            default: next = old + std::string(1 + random() % 3, static_cast<char>('a' + step % 26));  // grows
        }
        store->SetString(key, next);
        model[key] = next;
        if (random() % 3 == 0) store->Save();
        if (random() % 100 == 0) {
            // Closed before the new store is made. A plain assignment would build the second store
            // first, while the old one still had the folder open and perhaps unsaved changes.
            store.reset();
            store = Open();
            ExpectState(*store, model, keys, "step " + std::to_string(step));
        }
    }
    store.reset();
    ExpectState(*Open(), model, keys, "the end");
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

// A key read through PrefKey skips the search, yet reads what GetInt reads after every kind of
// change, also from a store made where another one was freed.
TEST_F(FilePrefsTest, AKeptKeyReadsWhatTheStoreHoldsNow) {
    const PrefKey key("switch");
    // An optional constructs its value in its own storage, so each emplace puts the new store at
    // the same address as the old one. A kept key that recognised its store by address alone would
    // be fooled.
    std::optional<FilePreferenceStore> store;
    store.emplace(Folder("a"), &log);
    // Reads both ways each time: the plain lookup shows what is stored, the kept key must agree
    // with it.
    auto expect = [&](std::int32_t value, const char* after) {
        EXPECT_EQ(key.GetInt(*store, -1), value) << after;
        EXPECT_EQ(store->GetInt("switch", -1), value) << after;
    };
    expect(-1, "nothing stored");
    store->SetInt("switch", 1);
    expect(1, "added");
    store->SetInt("switch", 0);
    expect(0, "set in place");
    // Changes the store's contents around the kept key while its own value stays 0.
    store->SetInt("other", 5);
    store->DeleteKey("other");
    expect(0, "another key added and deleted");
    store->SetString("switch", "on");
    expect(-1, "now a text");
    // Deleting and adding again may give the key a different place, so a remembered one must not
    // be reused unchecked.
    store->DeleteKey("switch");
    store->SetInt("switch", 7);
    expect(7, "deleted and added again");
    store->DeleteAll();
    expect(-1, "cleared");
    store->SetInt("switch", 3);
    store->Save();
    store.reset();
    {
        // This store is gone before the optional is filled again. Its 9 is saved by closing,
        // without a call to Save.
        FilePreferenceStore other(Folder("b"), &log);
        other.SetInt("switch", 9);
    }
    // The last value seen at this address was 3, so a stale read would show that, or freed memory,
    // instead of 9.
    store.emplace(Folder("b"), &log);
    expect(9, "another store in the same place");
}

// Reading and saving an untouched store must leave the folder uncreated; the first real change
// brings it into being together with the journal.
TEST_F(FilePrefsTest, MissingFolderIsAnEmptyStoreAndFirstSaveCreatesIt) {
    {
        auto store = Open();
        EXPECT_FALSE(store->HasKey("anything"));
        store->Save();
    }
    EXPECT_FALSE(fs::exists(Folder())) << "opening and saving nothing must not touch the disk";
    {
        auto store = Open();
        store->SetInt("best", 2048);
        store->Save();
        EXPECT_TRUE(fs::exists(Journal()));
    }
    EXPECT_EQ(Open()->GetInt("best"), 2048);
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

// Counts write calls rather than comparing file content, so rewriting identical bytes would also
// be noticed.
TEST_F(FilePrefsTest, SaveWithoutChangeWritesNothing) {
    FaultyFileSystem counting;
    counting.skipSync = true;
    auto store = Open("store", &counting);
    store->SetInt("score", 10);
    store->SetString("name", "k");
    store->Save();
    // A first save puts the new file's header and both changes into one write. A second write
    // would leave a moment at which a kill keeps half of the save.
    int afterFirst = counting.writes;
    EXPECT_EQ(afterFirst, 1) << "one write(2) per save";

    store->Save();
    store->SetInt("score", 10);   // same value
    store->SetString("name", "k");
    store->DeleteKey("missing");
    // Three calls have passed since the last write, but none altered the contents: two set equal
    // values and one deleted a key that was not there.
    store->Save();
    EXPECT_EQ(counting.writes, afterFirst);

    store->SetFloat("score", 10.0f);  // same number, other type: a change
    store->Save();
    EXPECT_EQ(counting.writes, afterFirst + 1);
}

TEST_F(FilePrefsTest, UnsavedChangesAreSavedWhenTheStoreCloses) {
    {
        // No Save here; leaving the scope is what has to write the value.
        auto store = Open();
        store->SetInt("coins", 3);
    }
    EXPECT_EQ(Open()->GetInt("coins"), 3);
}

// ---------------------------------------------------------------------------------------------
// Killed processes

enum class Death { Kill, ExitWithoutDestructors };

// The parameter chooses how the child ends. Neither way runs destructors, so nothing but Save can
// have written the data.
class KilledProcessTest : public FilePrefsTest, public ::testing::WithParamInterface<Death> {};

TEST_P(KilledProcessTest, RightAfterSaveLosesNothing) {
    fs::path folder = Folder();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child has its own log, as lines added to its copy of the fixture's log would never
        // reach the parent.
        Log childLog;
        childLog.echoToStderr = false;
        // A plain pointer that is never deleted, so the store's closing save cannot hide a Save
        // that wrote too little.
        auto* store = new FilePreferenceStore(folder, &childLog);  // never destroyed
        store->SetInt("best", 4096);
        store->SetFloat("volume", 0.75f);
        store->SetString("skin", "night");
        store->Save();
        store->SetInt("coins", 12);
        store->Save();
        // SIGKILL cannot be caught, so the exit below is reached only in the other case. _exit
        // also keeps the child from returning into the test runner and running the remaining tests
        // twice.
        if (GetParam() == Death::Kill) ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    // Besides collecting the status, this guarantees that the child is dead before the parent
    // opens the same folder.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (GetParam() == Death::Kill)
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    else
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    auto store = Open();
    // The list of absent keys is empty because the child deleted nothing.
    ExpectState(*store, {{"best", 4096}, {"volume", 0.75f}, {"skin", std::string("night")}, {"coins", 12}}, {},
                "after the child died");
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

INSTANTIATE_TEST_SUITE_P(Deaths, KilledProcessTest, ::testing::Values(Death::Kill, Death::ExitWithoutDestructors));

// A pipe may hand over fewer bytes than asked, so this loops until the size is met. An interrupted
// read is tried again; an error or the end of the pipe gives false, possibly with the buffer
// partly filled.
bool ReadExactly(int fd, void* into, size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The child saves as fast as it can while syncing and compacting run; every save it reported
// before the kill must be there, and the keys changed together must agree.
TEST_F(FilePrefsTest, KillAtAnyMomentKeepsEveryAcknowledgedSave) {
    // The counts range from the very first save to well after many compactions, so the kill lands
    // in different stages of the store's work.
    for (int acknowledgements : {1, 40, 400, 1500}) {
        SCOPED_TRACE("killed after " + std::to_string(acknowledgements) + " saves");
        std::string name = "kill" + std::to_string(acknowledgements);
        fs::path folder = Folder(name);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            Log childLog;
            childLog.echoToStderr = false;
            FilePreferenceStoreOptions options;
            // Syncs after a millisecond and compactions at 2048 bytes make it likely that the
            // worker is busy at the moment of the kill.
            options.syncDelay = 1ms;
            options.compactBytes = 2048;
            options.compactFactor = 0;
            auto* store = new FilePreferenceStore(folder, &childLog, nullptr, options);
            for (std::int32_t i = 1; i < 10'000'000; ++i) {
                // Round 7, for example, sets count to 7, mirror to "7" and last2 to 7.0 before a
                // single Save. After the kill the three must show the same round, or a save was
                // applied in part.
                store->SetInt("count", i);
                store->SetString("mirror", std::to_string(i));
                store->SetFloat("last" + std::to_string(i % 5), static_cast<float>(i));
                store->Save();
                // Sent only after Save has returned, so a number in the pipe stands for a finished
                // save. The exit codes 3 and 4 tell a broken pipe from a child that ran out of
                // rounds.
                if (::write(pipeFds[1], &i, sizeof i) != sizeof i) ::_exit(3);
            }
            ::_exit(4);
        }
        ::close(pipeFds[1]);
        // The parent has closed its own write end by now. If it had not, a child that died early
        // would leave the next read waiting forever instead of reaching the end of the pipe.
        std::int32_t acknowledged = 0;
        for (int n = 0; n < acknowledgements; ++n) ASSERT_TRUE(ReadExactly(pipeFds[0], &acknowledged, sizeof acknowledged));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;

        auto store = Open(name);
        std::int32_t count = store->GetInt("count");
        // The child keeps saving until the signal arrives, so the disk may be ahead of the last
        // number read but never behind it.
        EXPECT_GE(count, acknowledged);
        EXPECT_EQ(store->GetString("mirror"), std::to_string(count));
        // Rounds stay below ten million, where a float still holds each whole number exactly, so
        // comparing for equality is sound.
        EXPECT_EQ(store->GetFloat("last" + std::to_string(count % 5)), static_cast<float>(count));
    }
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

// ---------------------------------------------------------------------------------------------
// Torn journals: what a crash leaves at the end is normal, not damage

class TornJournalTest : public FilePrefsTest {
protected:
    // Writes one journal of four records and notes, after each save, where the file ends and what
    // the store should hold. The tests then cut or extend these bytes and look up the expected
    // state by position.
    void SetUp() override {
        quick.skipSync = true;
        auto store = Open("source", &quick);
        auto step = [&](auto change) {
            change(*store);
            store->Save();
            // The size after a save is the end of its record, which holds as long as no compaction
            // replaces the journal here.
            ends.push_back(fs::file_size(Journal("source")));
            states.push_back(model);
        };
        step([&](PreferenceStore& s) {
            s.SetInt("a", 1);
            s.SetString("b", "x");
            model = {{"a", 1}, {"b", std::string("x")}};
        });
        // Sets one key and deletes another in the same save, so a cut inside this record must
        // bring back neither half.
        step([&](PreferenceStore& s) {
            s.SetFloat("f", 2.5f);
            s.DeleteKey("b");
            model = {{"a", 1}, {"f", 2.5f}};
        });
        step([&](PreferenceStore& s) {
            s.DeleteAll();
            // A clear and a long text share a record. Its 300 letters give the cut test many
            // positions inside one value.
            s.SetString("c", std::string(300, 'c'));
            model = {{"c", std::string(300, 'c')}};
        });
        step([&](PreferenceStore& s) {
            s.SetInt("a", 4);
            model["a"] = 4;
        });
        // Closed before the file is read; the ASSERT below then confirms that closing added no
        // bytes after the last save.
        store.reset();
        journal = ReadFile(Journal("source"));
        ASSERT_EQ(journal.size(), ends.back());
    }

    // The newest state whose record lies wholly before `length`.
    Model StateAt(size_t length) const {
        // The ends ascend, so the last match wins. A length inside the header or the first record
        // matches none and gives the empty state.
        Model state;
        for (size_t i = 0; i < ends.size(); ++i)
            if (ends[i] <= length) state = states[i];
        return state;
    }

    const std::vector<std::string> keys = {"a", "b", "c", "f", "after"};
    FaultyFileSystem quick;
    Model model;
    std::vector<size_t> ends;
    std::vector<Model> states;
    std::string journal;
};

TEST_F(TornJournalTest, CutAtAnyByteLoadsTheLastCompleteStateAndKeepsSaving) {
    // Cut 0 leaves an empty journal and cuts 1 to 7 split its 8-byte header; these too must count
    // as torn, without an error. The full length is left out, as nothing would be missing.
    for (size_t cut = 0; cut < journal.size(); ++cut) {
        std::string name = "cut" + std::to_string(cut);
        WriteFile(Journal(name), std::string_view(journal).substr(0, cut));
        Model expected = StateAt(cut);
        {
            auto store = Open(name, &quick);
            ExpectState(*store, expected, keys, "cut at byte " + std::to_string(cut));
            // Saving after the cut is the harder half of the test: the next open finds this value
            // only if the new record follows directly on the last good one.
            store->SetInt("after", static_cast<std::int32_t>(cut));
            store->Save();
        }
        // The torn end must have been cut off, or the new record would sit behind garbage.
        expected["after"] = static_cast<std::int32_t>(cut);
        ExpectState(*Open(name, &quick), expected, keys, "saved after cut at byte " + std::to_string(cut));
    }
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

TEST_F(TornJournalTest, GarbageAfterTheLastRecordIsATornTail) {
    // With four saves this is everything after the third end, that is, the whole fourth record.
    const std::string lastRecord = journal.substr(ends[ends.size() - 2]);
    const std::pair<const char*, std::string> tails[] = {
        {"zeros", std::string(4096, '\0')},
        {"half a record", lastRecord.substr(0, lastRecord.size() / 2)},
        {"a record with its last byte changed", lastRecord.substr(0, lastRecord.size() - 1) + "\x7f"},
        {"random bytes", "\x13\x99\xfe\x01garbage\x00\x00\x42"},
    };
    for (const auto& [what, tail] : tails) {
        std::string name = std::string("tail ") + what;
        WriteFile(Journal(name), journal + tail);
        ExpectState(*Open(name, &quick), states.back(), keys, what);
    }
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

// ---------------------------------------------------------------------------------------------
// Damaged files: detected, kept aside, reported once, never a silent reset

class DamageTest : public FilePrefsTest {
protected:
    void SetUp() override { quick.skipSync = true; }

    // Leaves `name` with a snapshot and a journal that both hold `state`.
    void MakeCompacted(std::string_view name) {
        // Saves key by key under a limit so low that compaction keeps running, then flushes so the
        // worker has finished before the files are looked at.
        FilePreferenceStoreOptions options;
        options.compactBytes = 1;  // every save compacts
        options.compactFactor = 0;
        auto store = Open(name, &quick, options);
        for (const auto& [key, value] : state) {
            store->Set(key, value);
            store->Save();
        }
        store->Flush();
        // A failed ASSERT returns from this helper alone, not from the test that called it.
        ASSERT_TRUE(fs::exists(Snapshot(name)));
    }

    // Works on its own copy, so the source bytes can be damaged again at another place. XOR with a
    // non-zero value is certain to change the byte.
    static std::string Flip(std::string bytes, size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        return bytes;
    }

    FaultyFileSystem quick;
    const Model state = {{"best", 8192}, {"sound", 0.5f}, {"theme", std::string("sea")}, {"coins", 77}};
    const std::vector<std::string> keys = {"best", "sound", "theme", "coins"};
};

TEST_F(DamageTest, AnyChangedSnapshotByteIsReportedOnceAndTheJournalCopyIsUsed) {
    MakeCompacted("source");
    const std::string snapshot = ReadFile(Snapshot("source"));
    const std::string journal = ReadFile(Journal("source"));
    // Covers every position, header included, so no byte of the snapshot may be left out of the
    // damage check.
    for (size_t at = 0; at < snapshot.size(); ++at) {
        SCOPED_TRACE("changed byte " + std::to_string(at));
        std::string name = "flip" + std::to_string(at);
        std::string damaged = Flip(snapshot, at);
        WriteFile(Snapshot(name), damaged);
        WriteFile(Journal(name), journal);
        // Each position gets its own log, because the test counts exactly one error per damaged
        // file.
        Log local;
        local.echoToStderr = false;
        // Opens and closes at once: closing gives the rebuild time to finish before the files are
        // compared.
        Open(name, &quick, {}, &local).reset();

        auto lines = local.AllLines();
        ASSERT_EQ(ErrorCount(local), 1u) << LogText(local);
        EXPECT_TRUE(local.Contains(Snapshot(name).string() + " cannot be used")) << LogText(local);
        fs::path aside = Snapshot(name);
        // += appends to the file name itself, where /= would make it a name inside a folder.
        aside += ".damaged-1";
        EXPECT_EQ(ReadFile(aside), damaged) << "the damaged file must be kept as it was";

        // The snapshot was rebuilt, so the next start is clean.
        Log after;
        after.echoToStderr = false;
        auto store = Open(name, &quick, {}, &after);
        ExpectState(*store, state, keys, "after the rebuild");
        EXPECT_EQ(ErrorCount(after), 0u) << LogText(after);
        // Byte equality means that the rebuild from the journal gives the very file the damage
        // replaced, not merely one with the same values.
        EXPECT_EQ(ReadFile(Snapshot(name)), snapshot);
    }
}

TEST_F(DamageTest, DamagedOnlyCopyIsReportedAndEarlierDamagedFilesAreKept) {
    MakeCompacted("store");
    // With the journal gone the snapshot is the last copy, so damaging it leaves nothing to
    // recover from.
    fs::remove(Journal());
    fs::path first = Snapshot();
    first += ".damaged-1";
    // Takes the first number in advance, so the store has to move on to 2 instead of overwriting
    // the earlier file.
    WriteFile(first, "from an earlier start");
    std::string snapshot = ReadFile(Snapshot());
    WriteFile(Snapshot(), Flip(snapshot, snapshot.size() / 2));

    auto store = Open("store", &quick);
    ExpectState(*store, {}, keys, "nothing good is left");
    ASSERT_EQ(ErrorCount(log), 1u) << LogText(log);
    EXPECT_TRUE(log.Contains("starting empty")) << LogText(log);
    fs::path second = Snapshot();
    second += ".damaged-2";
    EXPECT_EQ(ReadFile(first), "from an earlier start");
    EXPECT_EQ(ReadFile(second), Flip(snapshot, snapshot.size() / 2));
}

TEST_F(DamageTest, CorruptRecordInsideTheJournal) {
    // Three saves without compaction: the journal holds three records.
    auto build = [&](std::string_view name) {
        auto store = Open(name, &quick);
        store->SetInt("best", 1);
        store->Save();
        store->SetInt("best", 2);
        store->Save();
        store->SetInt("best", 3);
        store->Save();
    };
    build("source");
    const std::string journal = ReadFile(Journal("source"));
    // Records are the same length here: header (8), then the whole state and two changes of one key.
    const size_t recordSize = (journal.size() - 8) / 3;

    struct Case {
        // Each case gives the byte to change, the value that must remain, and whether the change
        // counts as damage, meaning one error line and a file kept aside.
        const char* what;
        size_t at;
        std::int32_t expectedBest;
        bool damage;
    };
    // The values follow from the chain of changes. Losing the middle record leaves best at 1, as
    // the third record cannot follow the first. A broken header leaves all three records readable,
    // giving 3. The last record has nothing good after it and drops back to 2 silently.
    const Case cases[] = {
        // The changes after a lost record do not follow the state before it: they count for nothing.
        {"first record, the whole state", 8 + recordSize / 2, 0, true},
        {"middle record", 8 + recordSize + recordSize / 2, 1, true},
        {"header", 1, 3, true},
        {"last record, same as a torn tail", 8 + 2 * recordSize + recordSize / 2, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = std::string("journal ") + c.what;
        WriteFile(Journal(name), Flip(journal, c.at));
        Log local;
        local.echoToStderr = false;
        {
            auto store = Open(name, &quick, {}, &local);
            EXPECT_EQ(store->GetInt("best"), c.expectedBest);
        }
        EXPECT_EQ(ErrorCount(local), c.damage ? 1u : 0u) << LogText(local);
        fs::path aside = Journal(name);
        aside += ".damaged-1";
        EXPECT_EQ(fs::exists(aside), c.damage);

        // A second start must find the same value and report nothing, which shows that the first
        // one repaired the files and not just its memory.
        Log after;
        after.echoToStderr = false;
        EXPECT_EQ(Open(name, &quick, {}, &after)->GetInt("best"), c.expectedBest);
        EXPECT_EQ(ErrorCount(after), 0u) << LogText(after);
    }
}

// Until the worker has rebuilt both files, a kill must not lose what only the damaged journal
// held: a new journal holds it from the moment the store is open.
TEST_F(DamageTest, StateOfADamagedJournalIsInANewJournalAtOnce) {
    {
        auto store = Open("source", &quick);
        for (std::int32_t best : {1, 2, 3}) {
            store->SetInt("best", best);
            store->Save();
        }
    }
    std::string journal = ReadFile(Journal("source"));
    const size_t recordSize = (journal.size() - 8) / 3;
    // The bytes go between the second and third record. Both neighbours stay whole, so the store
    // can still reach 3 although the file counts as damaged.
    journal.insert(8 + 2 * recordSize, "stray bytes");  // damage that breaks no generation's chain
    WriteFile(Journal(), journal);
    // Appending and renaming still work, so the state has to reach a new journal without a
    // replacement file being created.
    quick.failCreate = EIO;                        // the worker cannot rebuild anything
    auto store = Open("store", &quick);
    store->Flush();
    EXPECT_EQ(ErrorCount(log), 2u) << "the damage and the failed rebuild\n" << LogText(log);

    // Copied while the store is still open, which is what a kill at this moment would leave;
    // closing it first could write more.
    WriteFile(Journal("copy"), ReadFile(Journal()));
    Log copyLog;
    copyLog.echoToStderr = false;
    EXPECT_EQ(Open("copy", &quick, {}, &copyLog)->GetInt("best"), 3);
    EXPECT_EQ(ErrorCount(copyLog), 0u) << LogText(copyLog);
}

TEST_F(DamageTest, ForeignAndNewerFilesAreKeptAsideUntouched) {
    // The explicit length of 8 keeps the zero bytes. The version follows the four letters, lowest
    // byte first, which is why 4 appears in the expected message.
    std::string newerJournal = std::string("KVPJ\x04\0\0\0", 8) + "records of a later format";
    std::string newerSnapshot = std::string("KVPS\x09\0\0\0", 8) + "x";
    struct Case {
        const char* what;
        bool isSnapshot;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"text as journal", false, "best=100\n", "does not start like a preferences journal"},
        {"newer journal", false, newerJournal, "format version 4"},
        {"newer snapshot", true, newerSnapshot, "format version 9"},
        {"empty snapshot", true, "", "is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = c.what;
        fs::path path = c.isSnapshot ? Snapshot(name) : Journal(name);
        WriteFile(path, c.content);
        Log local;
        local.echoToStderr = false;
        {
            auto store = Open(name, &quick, {}, &local);
            EXPECT_FALSE(store->HasKey("best"));
            // A file that cannot be read must not stop the session: once it is set aside, new
            // values are saved as usual.
            store->SetInt("best", 5);
            store->Save();
        }
        ASSERT_EQ(ErrorCount(local), 1u) << LogText(local);
        EXPECT_TRUE(local.Contains(c.message)) << LogText(local);
        fs::path aside = path;
        aside += ".damaged-1";
        EXPECT_EQ(ReadFile(aside), c.content);
        // Reopens with the same log, so the count below staying at 1 shows that the old trouble is
        // not reported again.
        EXPECT_EQ(Open(name, &quick, {}, &local)->GetInt("best"), 5);
        EXPECT_EQ(ErrorCount(local), 1u) << LogText(local);
    }
}

// ---------------------------------------------------------------------------------------------
// Failing storage: logged once, the map stays, the next good save writes everything

enum class Fault { Open, TornWrite, Sync, Rename };

struct FaultCase {
    Fault fault;
    int error;
    const char* message;
};

// GoogleTest finds this by its name and prints the message; without it a failing case would show
// the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.message; }

// Test names may hold only letters, digits and underscores, so the messages with their spaces
// cannot serve.
std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info) {
    switch (info.param.fault) {
    case Fault::Open: return "Open";
    case Fault::TornWrite: return "TornWrite";
    case Fault::Sync: return "Sync";
    case Fault::Rename: return "Rename";
    }
    // Reached only for a value outside the enum, since each enumerator returns above.
    return "Unknown";
}

class FailingStorageTest : public FilePrefsTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    // Set(0) ends the fault. tearWrites may stay on after that, as it matters only while failWrite
    // is non-zero.
    void Set(int error) {
        switch (GetParam().fault) {
        case Fault::Open: faulty.failOpen = error; break;
        case Fault::TornWrite:
            faulty.tearWrites = true;
            faulty.failWrite = error;
            break;
        case Fault::Sync: faulty.failSync = error; break;
        case Fault::Rename: faulty.failRename = error; break;
        }
    }

    FaultyFileSystem faulty;
};

TEST_P(FailingStorageTest, LogsOnceKeepsTheMapAndTheNextGoodSaveWritesEverything) {
    FilePreferenceStoreOptions options;
    options.syncDelay = 0ms;
    options.compactBytes = 200;  // compaction, and so its renames, run within a few saves
    options.compactFactor = 0;
    auto store = Open("store", &faulty, options);
    // Switched on after opening and before the first save, so not one change reaches the disk
    // undisturbed.
    Set(GetParam().error);
    store->SetString("early", "before");
    store->Save();
    // Eight texts of 40 letters make 320 bytes before any overhead, past the compaction limit of
    // 200. The rename fault needs this, since it shows only once a file is being replaced.
    for (std::int32_t i = 1; i <= 8; ++i) {
        store->SetInt("score", i);
        store->SetString("pad" + std::to_string(i), std::string(40, 'p'));
        store->Save();
        store->Flush();  // lets the worker meet the fault too
    }
    // The fault is met again and again over these rounds, by saves and by the worker, but must be
    // logged a single time.
    EXPECT_EQ(ErrorCount(log), 1u) << LogText(log);
    EXPECT_TRUE(log.Contains(GetParam().message)) << LogText(log);
    EXPECT_EQ(store->GetInt("score"), 8);
    EXPECT_EQ(store->GetString("early"), "before");

    Set(0);
    // Nothing has changed since the last failed attempt, so this save must still know that data is
    // owed to the disk.
    store->Save();
    store->Flush();
    store.reset();
    EXPECT_EQ(ErrorCount(log), 1u) << LogText(log);

    // A separate log and the plain file system make this an ordinary next start, where neither a
    // damaged file nor a leftover fault may show.
    Log fresh;
    fresh.echoToStderr = false;
    auto reopened = Open("store", nullptr, {}, &fresh);
    EXPECT_EQ(reopened->GetString("early"), "before");
    EXPECT_EQ(reopened->GetInt("score"), 8);
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(reopened->HasKey("pad" + std::to_string(i))) << i;
    EXPECT_EQ(ErrorCount(fresh), 0u) << LogText(fresh);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingStorageTest,
    ::testing::Values(FaultCase {Fault::Open, EACCES, "Permission denied"},
                      FaultCase {Fault::TornWrite, ENOSPC, "No space left on device"},
                      FaultCase {Fault::Sync, EIO, "cannot sync"},
                      FaultCase {Fault::Rename, EIO, "cannot replace"}),
    FaultName);

// After a failed fdatasync the kernel may have dropped the unwritten pages, so a later sync of
// the same file proves nothing: the state must go to fresh files instead.
TEST_F(FilePrefsTest, AfterAFailedSyncTheStateGoesToFreshFiles) {
    FaultyFileSystem faulty;
    auto store = Open("store", &faulty);
    store->SetInt("score", 1);
    store->Flush();
    // The inode tells whether the journal is still the same file. Appending keeps it, while
    // renaming a new file into place changes it; 0 stands for no journal.
    auto inode = [&] {
        struct stat info {};
        return ::stat(Journal().c_str(), &info) == 0 ? info.st_ino : 0;
    };
    const auto before = inode();

    faulty.failSync = EIO;
    store->SetInt("score", 2);
    store->Flush();
    // Lifted before the second flush, so the one thing left to drive the rewrite is the store's
    // memory of the failed sync.
    faulty.failSync = 0;
    EXPECT_EQ(inode(), before) << "nothing could be rewritten while syncs fail";
    store->Flush();  // no change since: the rewrite still happens
    EXPECT_NE(inode(), before);
    EXPECT_TRUE(fs::exists(Snapshot()));
    EXPECT_EQ(ErrorCount(log), 1u) << LogText(log);
    store.reset();
    EXPECT_EQ(Open()->GetInt("score"), 2);
}

TEST_F(FilePrefsTest, FolderThatCannotBeCreatedIsReportedOnceAndRetried) {
    FaultyFileSystem faulty;
    faulty.failMakeFolder = EROFS;
    auto store = Open("store", &faulty);
    // Each round changes the value, so each Save has something to write and meets the missing
    // folder again.
    for (int i = 0; i < 5; ++i) {
        store->SetInt("score", i);
        store->Save();
    }
    EXPECT_EQ(ErrorCount(log), 1u) << LogText(log);
    EXPECT_FALSE(fs::exists(Folder()));
    faulty.failMakeFolder = 0;
    // Saves without a new change. The store must retry the folder and write the last value, 4.
    store->Save();
    store.reset();
    EXPECT_EQ(Open()->GetInt("score"), 4);
}

TEST_F(FilePrefsTest, DamagedFileThatCannotBeKeptAsideIsNeverOverwritten) {
    {
        auto store = Open();
        store->SetInt("best", 1);
        store->Save();
    }
    std::string damaged = ReadFile(Journal());
    // Skips the 8-byte header, leaving the single record of this journal to be appended again
    // below.
    std::string record = damaged.substr(8);
    // Offset 20 is past the header, 12 bytes into the record, so the header stays valid and the
    // record is what fails its check.
    damaged[20] = static_cast<char>(damaged[20] ^ 1);
    damaged += record;  // a good record after the bad one makes it damage, not a torn tail
    WriteFile(Journal(), damaged);

    FaultyFileSystem faulty;
    // Putting the file aside is a rename. With that refused, the damaged journal is the one
    // remaining copy and must stay in place.
    faulty.failRename = EPERM;
    {
        auto store = Open("store", &faulty);
        store->SetInt("best", 2);
        store->Save();
    }
    ASSERT_EQ(ErrorCount(log), 1u) << LogText(log);
    EXPECT_TRUE(log.Contains("nothing is saved this session")) << LogText(log);
    // Checked after the store has closed, so this covers the closing save as well as the explicit
    // one.
    EXPECT_EQ(ReadFile(Journal()), damaged);
}

// ---------------------------------------------------------------------------------------------
// Compaction

TEST_F(FilePrefsTest, CompactionKeepsTheContentInBothFiles) {
    FaultyFileSystem quick;
    quick.skipSync = true;
    FilePreferenceStoreOptions options;
    options.syncDelay = 0ms;
    options.compactBytes = 600;
    options.compactFactor = 0;
    // The fixed seed gives the 2000 steps a repeatable course; at a limit of 600 bytes the journal
    // is compacted many times along the way.
    std::mt19937 random(7);
    Model model;
    std::vector<std::string> keys;
    for (int i = 0; i < 30; ++i) keys.push_back(std::string("k").append(std::to_string(i)));
    {
        auto store = Open("store", &quick, options);
        for (int step = 0; step < 2000; ++step) {
            const std::string& key = keys[random() % keys.size()];
            switch (random() % 10) {
            case 0: store->DeleteKey(key), model.erase(key); break;
            case 1:
                // Comes up about once in 500 steps, or some four times in the run. More often, and
                // the state would seldom grow. The other draws of this case change nothing, so
                // their Save has nothing to write.
                if (random() % 50 == 0) store->DeleteAll(), model.clear();
                break;
            case 2:
            case 3: {
                float f = static_cast<float>(random()) / 3.0f;
                store->SetFloat(key, f), model[key] = f;
                break;
            }
            case 4: {
                // C++ leaves open which of the two random() calls runs first, so the text may
                // differ between compilers. The model receives the same string, so the check holds
                // either way.
                std::string s(random() % 20, static_cast<char>('a' + random() % 26));
                store->SetString(key, s), model[key] = s;
                break;
            }
            default: {
                auto n = static_cast<std::int32_t>(random());
                store->SetInt(key, n), model[key] = n;
            }
            }
            store->Save();
        }
        store->Flush();
        // Flush lets the last compaction finish; the journal never grows far past the limit.
        EXPECT_LT(fs::file_size(Journal()), 2 * options.compactBytes + 1000);
        EXPECT_TRUE(fs::exists(Snapshot()));
    }
    ExpectState(*Open("store", &quick), model, keys, "reopened");

    // Each file alone holds a whole state; with a compaction after the last save, both hold it.
    {
        // Every save now compacts, and closing the store lets the worker finish, so both files end
        // up with the final state.
        options.compactBytes = 1;
        auto store = Open("store", &quick, options);
        store->SetInt("k0", 1), model["k0"] = 1;
        store->Save();
    }
    // Kept in memory because the next open, with the snapshot alone, may write a journal of its
    // own.
    std::string journal = ReadFile(Journal());
    fs::remove(Journal());
    ExpectState(*Open("store", &quick), model, keys, "snapshot alone");
    // Clears away whatever that open left behind, so the saved journal really stands alone.
    // fs::remove does not mind a file that is absent.
    fs::remove(Journal());
    fs::remove(Snapshot());
    WriteFile(Journal(), journal);
    ExpectState(*Open("store", &quick), model, keys, "journal alone");

    // Compaction writes to temporary names first; none may remain once the stores are closed.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder())) names.push_back(entry.path().filename().string());
    for (const auto& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

// A save made while the worker writes the new journal lands in the old one, which the new one is
// about to replace: it must be carried over, or a kill right after the swap loses it.
TEST_F(FilePrefsTest, SaveDuringCompactionIsInTheJournalThatReplacesTheOldOne) {
    FaultyFileSystem hooked;
    hooked.skipSync = true;
    // The two promises put the threads in order: the first tells the test that the worker is about
    // to sync a new journal, the second tells the worker that the test has saved again.
    std::promise<void> compacting, saved;
    // Filled on the syncing thread and read by the test only after the store has closed, so it
    // needs no lock.
    std::vector<std::pair<std::string, std::string>> onDiskAtNextCompaction;
    int journalTemps = 0, snapshotTemps = 0;
    hooked.onSync = [&](const fs::path& path) {
        // Limited to the first temporary journal, as a promise can be set only once and its future
        // taken only once.
        if (path.filename() == "prefs.journal.tmp" && ++journalTemps == 1) {
            compacting.set_value();
            saved.get_future().wait();
        }
        // The next compaction starts after the swap: what is on disk now is what a kill leaves.
        if (path.filename() == "prefs.snapshot.tmp" && ++snapshotTemps == 2)
            onDiskAtNextCompaction = {{"prefs.journal", ReadFile(Journal())}, {"prefs.snapshot", ReadFile(Snapshot())}};
    };
    FilePreferenceStoreOptions options;
    options.syncDelay = 0ms;
    options.compactBytes = 1;
    options.compactFactor = 0;
    {
        auto store = Open("store", &hooked, options);
        store->SetInt("x", 1);
        store->Save();
        compacting.get_future().wait();
        store->SetInt("x", 2);
        // The worker is parked in the hook until the promise below is set, so a Save that waited
        // for it would hang here.
        store->Save();
        saved.set_value();
        store->Flush();
    }
    // Empty if no second compaction began; without that the copy below would prove nothing.
    ASSERT_EQ(onDiskAtNextCompaction.size(), 2u);
    // Rebuilds the captured moment in another folder. A journal that lost the late save would
    // bring x back as 1.
    for (const auto& [name, content] : onDiskAtNextCompaction) WriteFile(Folder("copy") / name, content);
    EXPECT_EQ(Open("copy", &hooked)->GetInt("x"), 2);
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

// A power cut between the snapshot's rename and the journal's leaves a snapshot one generation
// ahead of a journal that is still past its compaction size. The start takes the snapshot; the
// compaction it asks for at once must write that state too, not the journal's older one, or the
// next start shows older coins and best score.
TEST_F(FilePrefsTest, TheCompactionOnOpeningKeepsASnapshotNewerThanTheJournal) {
    using namespace prefsfile;
    const PrefValue zero = 0, cash = 1, best = 10;
    std::string journal = Header(JournalMagic);
    // Generation 1 is a whole state; the loop then adds one change record per generation until the
    // journal passes 80 KB, which puts it beyond the default compaction size.
    EncodeState(journal, 1, {{"Cash", 0}, {"HighScore", 0}});
    std::uint64_t gen = 2;
    for (; journal.size() < 80 * 1024; ++gen) {
        const PrefValue value = static_cast<std::int32_t>(gen);
        // Takes the addresses of the values, so they must stay alive until the record has been
        // encoded.
        const Change changes[] = {{"Cash", &value}, {"HighScore", &zero}};
        EncodeChanges(journal, gen, changes);
    }
    const Change last[] = {{"Cash", &cash}, {"HighScore", &best}};
    EncodeChanges(journal, gen, last);
    std::string snapshot = Header(SnapshotMagic);
    // One generation ahead, with 2 and 20 where the journal ends at 1 and 10, so the numbers read
    // back reveal which file was used.
    EncodeState(snapshot, gen + 1, {{"Cash", 2}, {"HighScore", 20}});
    WriteFile(Journal(), journal);
    WriteFile(Snapshot(), snapshot);

    // The first start shows which file is chosen. The second and third show what the compaction of
    // the start before them wrote, as each store closes at the end of its round.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start) + ", each quitting without a change");
        Log local;
        local.echoToStderr = false;
        auto store = Open("store", nullptr, {}, &local);
        EXPECT_EQ(store->GetInt("Cash"), 2);
        EXPECT_EQ(store->GetInt("HighScore"), 20);
        EXPECT_EQ(ErrorCount(local), 0u) << LogText(local);
    }
}

// A 240 KB state and moves that change about 55 bytes: compacting at a fixed journal size would
// rewrite the whole state after every move. Sized by the state, a move writes what it changed, and
// the compaction comes once the journal holds a few states' worth.
TEST_F(FilePrefsTest, ALargeStateIsCompactedInProportionToItsSize) {
    FaultyFileSystem counting;
    auto store = Open("store", &counting);
    // Replaces all 240 values of 1000 letters each, so one call followed by a save writes about
    // 240,000 bytes.
    auto fill = [&](char with) {
        for (int i = 0; i < 240; ++i) store->SetString("Level" + std::to_string(i), std::string(1000, with));
    };
    fill('a');
    store->Save();
    store->Flush();
    // The journal holds just the one full write at this point, so its size serves as the measure
    // of a state.
    const std::uint64_t state = fs::file_size(Journal());
    // Reset after the flush, when the worker has nothing left that could slip into the count of
    // the moves.
    counting.bytesWritten = 0;
    counting.syncs = 0;
    for (std::int32_t move = 1; move <= 20; ++move) {
        store->SetInt("Cash", move);
        store->SetInt("HighScore", 10 * move);
        // The length stays at 20 and every letter changes, so the text cannot be stored as growth
        // and is written in full with each move.
        store->SetString("Board", std::string(20, static_cast<char>('a' + move)));
        store->Save();
    }
    store->Flush();
    // Twenty moves may write under 2000 bytes together. A single rewrite of the state would exceed
    // that more than a hundredfold.
    EXPECT_LT(counting.bytesWritten, 20u * 100) << "20 moves on a state of " << state << " bytes";
    EXPECT_LE(counting.syncs, 3) << "one sync a delay";
    EXPECT_FALSE(fs::exists(Snapshot())) << "no compaction yet";

    // Four more states' worth: the journal passes four times the state and is compacted.
    for (char with : {'b', 'c', 'd', 'e'}) {
        fill(with);
        store->Save();
    }
    store->Flush();
    EXPECT_TRUE(fs::exists(Snapshot()));
    // Straight after a compaction the journal should hold about one state, where it held about
    // five without one.
    EXPECT_LT(fs::file_size(Journal()), 2 * state);
    store.reset();
    auto reopened = Open("store", &counting);
    EXPECT_EQ(reopened->GetString("Level239"), std::string(1000, 'e'));
    EXPECT_EQ(reopened->GetInt("Cash"), 20);
    EXPECT_EQ(ErrorCount(log), 0u) << LogText(log);
}

// Saves far quicker than the sync delay (a bot, a script) wait with the sync for their compaction,
// but a journal at twice its compaction size is compacted at once: neither it nor its copy in
// memory may grow until the delay is over.
TEST_F(FilePrefsTest, AJournalAtTwiceItsCompactionSizeIsCompactedWithoutWaitingForTheDelay) {
    FaultyFileSystem quick;
    quick.skipSync = true;
    FilePreferenceStoreOptions options;
    // An hour is far longer than the test runs, so any compaction seen before the flush cannot
    // have come from the delay running out.
    options.syncDelay = 1h;
    options.compactBytes = 4096;
    auto store = Open("store", &quick, options);
    std::int32_t cash = 0;
    // file_size throws on a missing file, and before the first save there is none.
    auto journalSize = [&] { return fs::exists(Journal()) ? fs::file_size(Journal()) : 0; };
    // Each save adds a record of one size, so the save that takes the journal past twice its size
    // is known beforehand; sizes read before it are exact, as nothing can compact yet.
    for (std::uintmax_t size = 0, step = 0;;) {
        EXPECT_FALSE(fs::exists(Snapshot())) << "under twice its size the compaction waits for the delay";
        store->SetInt("Cash", ++cash);
        store->Save();
        const std::uintmax_t now = journalSize();
        // The first step also includes the file's header and the first record, but from the second
        // save on it is the size of one change record. The loop stops when one more such record
        // would pass 8192 bytes.
        step = now - size;
        size = now;
        if (size + step > 2 * options.compactBytes) break;
    }
    // The save that crosses the limit; from here on the worker may replace the journal at any
    // moment.
    store->SetInt("Cash", ++cash);
    store->Save();
    // Polls because the compaction runs on another thread. Thirty seconds leave room for a slow
    // machine and are still far short of the hour.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (journalSize() > options.compactBytes && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_LE(journalSize(), options.compactBytes) << "compacted without waiting for the hour's delay";
    EXPECT_TRUE(fs::exists(Snapshot()));
    store->Flush();
    // The first store is still open here, so the flush above is what guarantees that the files
    // hold the last value.
    EXPECT_EQ(Open("store", &quick)->GetInt("Cash"), cash);
}

}  // namespace
}  // namespace engine
