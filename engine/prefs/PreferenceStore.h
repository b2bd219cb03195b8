#pragma once
// The persistent map of string keys to integers, floats and strings that the game keeps its
// high score, coins and switches in. Writes change the in-memory map at once; Save() makes the
// current map durable. Every call is made on the main thread; implementations never throw.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using PrefValue = std::variant<std::int32_t, float, std::string>;

// What went wrong with the player's stored data, for the game to tell the player.
enum class StoreProblem {
    SetAside,      // a damaged file was kept aside (in folder) and the last good state used
    CannotRead,    // a file could not be read: nothing is saved this run
    ReadOnly,      // the folder cannot be written
    DiskFull,      // no space left
    CannotWrite,   // any other failed write
    HeldByOther,   // another running game holds the folder: nothing is saved this run
    TooLarge,      // the data grew past what a store may hold: the last good state is kept
};

struct StoreNotice {
    StoreProblem problem;
    std::string folder;  // where the data lives (and any set-aside file lies)
};

// Whether setting b over a changes nothing: floats compare by their bits, so -0.0 after 0.0 is a
// change and a NaN is the same as itself.
bool SamePrefValue(const PrefValue& a, const PrefValue& b);

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual std::optional<PrefValue> Get(std::string_view key) const = 0;
    // The value itself, or null when the key is absent: no copy. Valid until the key is next set
    // or deleted. The typed reads go through it: the game reads its switches at every sound.
    virtual const PrefValue* Find(std::string_view key) const = 0;
    virtual void Set(std::string_view key, PrefValue value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Makes everything set so far survive a kill of the process once this returns; inside a
    // SaveBatch, once the batch ends (and during a frame, at the latest before it is presented).
    virtual void Save() = 0;
    // The first problem of the run, once; nothing after it.
    virtual std::optional<StoreNotice> TakeNotice() { return std::nullopt; }
    // While this gives the same number, what Find gave stays valid and shows the key's current
    // value; adding, deleting or clearing keys changes it. 0 promises nothing. No two stores share
    // a number, so a store made where another was freed is never taken for it.
    virtual std::uint64_t KeysVersion() const { return 0; }

    // Typed reads: a key of another type reads as the default.
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;
    void SetInt(std::string_view key, std::int32_t v) { Set(key, v); }
    void SetFloat(std::string_view key, float v) { Set(key, v); }
    // A store may take the text into the value it holds already, without a string of its own.
    virtual void SetString(std::string_view key, std::string_view v) { Set(key, std::string(v)); }

protected:
    // For Save(): true when a batch is open, which then saves once at its end.
    bool DeferredToBatch() {
        if (batchDepth == 0) return false;
        batchedSave = true;
        return true;
    }

private:
    friend class SaveBatch;
    // The one save standing for those the open batches held back; the batches stay open.
    void SaveDeferred() {
        if (!batchedSave) return;
        batchedSave = false;
        const int depth = batchDepth;
        batchDepth = 0;
        Save();
        batchDepth = depth;
    }

    int batchDepth = 0;
    bool batchedSave = false;
};

// A number the store's keys have never had in this process: the next KeysVersion.
std::uint64_t NewKeysVersion();

// A key read at every sound or merge, by name once and again only once the store's keys changed:
// the same answer as the store's own read, without the search.
class PrefKey {
public:
    explicit PrefKey(std::string_view name) : key(name) {}

    const PrefValue* Find(const PreferenceStore& store) const {
        const std::uint64_t version = store.KeysVersion();
        if (version == 0 || version != seen || &store != of) {
            at = store.Find(key);
            seen = version;
            of = &store;
        }
        return at;
    }
    std::int32_t GetInt(const PreferenceStore& store, std::int32_t def = 0) const {
        const PrefValue* v = Find(store);
        const auto* i = v ? std::get_if<std::int32_t>(v) : nullptr;
        return i ? *i : def;
    }
    const std::string& Name() const { return key; }

private:
    std::string key;
    mutable const PrefValue* at = nullptr;
    mutable std::uint64_t seen = 0;
    mutable const PreferenceStore* of = nullptr;
};

// Saves asked for while a batch is open become one save when the last open batch ends: a move's
// merges each save, and the move should cost one write. The engine holds one around each frame's
// work and saves whatever any batch held back before the frame is presented, so what the player
// has seen is stored. Hold none across frames: saves asked for between frames would wait for it.
class SaveBatch {
public:
    explicit SaveBatch(PreferenceStore& to) : store(to) { ++store.batchDepth; }
    ~SaveBatch() {
        if (--store.batchDepth == 0) store.SaveDeferred();
    }
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

    // Saves what this batch and any batch around it held back, now; they all stay open.
    void SaveNow() { store.SaveDeferred(); }

private:
    PreferenceStore& store;
};

}  // namespace engine
