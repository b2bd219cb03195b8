#pragma once
// The preference store in the browser's local storage, under one key. Save() writes the whole map
// (it holds a few dozen small values) only when it changed, synchronously: once it returns the
// data is in the browser's own process, so a crash or reload of the page keeps it.
//  - A read the browser refuses says nothing about what is stored: the page plays on defaults and
//    writes nothing for the rest of its life, so the stored data stays as it was.
//  - One tab at a time holds the game's storage (the page decides, before the game starts: see
//    karvo.js). Another tab reads what is stored, plays on it and writes nothing; when it takes the
//    storage over (TakeOver()) it reads what is stored again before it writes.
//  - A stored value that can't be read costs only its key: it is copied to "<key>.damaged-<n>" (the
//    first free n, so an earlier copy is never written over), logged, and left out of the map. Text
//    that isn't a JSON object at all is copied there whole. When no copy can be written, nothing
//    is written for the rest of the page's life rather than lose the only one.
//  - A value JSON can't carry (a float that isn't finite, text that isn't UTF-8) is refused at Set.
//  - A refused write is logged once until a write works again; the map stays in memory and the
//    next Save() tries again.
// The first problem of the page's life is kept for the game to show (TakeNotice()).
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

namespace engine {

// What the page's storage did with a request.
enum class WebStorageResult {
    Done,
    Absent,   // nothing is stored under the key
    Failed,   // the browser refused (blocked storage, a private mode, an error)
    Full,     // the origin's quota is used up
    NotHeld,  // another tab holds the game's storage: nothing was written
};

// The page's local storage, behind a seam so that tests can make it fail.
class WebStorage {
public:
    virtual ~WebStorage() = default;
    // On Failed, error says what the browser answered.
    virtual WebStorageResult Read(const std::string& key, std::string& out, std::string& error) = 0;
    virtual WebStorageResult Write(const std::string& key, const std::string& value, std::string& error) = 0;
    // Whether this page holds the game's storage now.
    virtual bool Held() = 0;
    // Where the data lives, for the player's note.
    virtual std::string Place() = 0;
};

// Storage in this process's memory: what the store uses outside a page.
class MemoryWebStorage : public WebStorage {
public:
    WebStorageResult Read(const std::string& key, std::string& out, std::string& error) override;
    WebStorageResult Write(const std::string& key, const std::string& value, std::string& error) override;
    bool Held() override { return held; }
    std::string Place() override { return "local storage"; }

    std::map<std::string, std::string> items;
    bool held = true;
};

// The page's own local storage; outside a page, one MemoryWebStorage for the process.
WebStorage& PageStorage();

class WebPreferenceStore : public PreferenceStore {
public:
    using Map = std::map<std::string, PrefValue, std::less<>>;

    // storage null: PageStorage().
    WebPreferenceStore(std::string storageKey, Log* log, WebStorage* storage = nullptr);

    bool HasKey(std::string_view key) const override { return values.find(key) != values.end(); }
    std::optional<PrefValue> Get(std::string_view key) const override;
    const PrefValue* Find(std::string_view key) const override {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
    void Set(std::string_view key, PrefValue value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override;
    std::optional<StoreNotice> TakeNotice() override;

    // This page now holds the game's storage: what is stored replaces what it played on, and
    // saving starts.
    void TakeOver();

    // A stored value that can't be read: its key, its stored JSON, and why.
    struct Damaged {
        std::string key;
        std::string stored;
        std::string why;
    };
    // The map as stored, and read back: exposed for tests of the format. Decode is false only
    // when the text as a whole is not a JSON object (error says why); otherwise every value that
    // can be read is in out and the others are in damaged.
    static std::string Encode(const Map& values);
    static bool Decode(std::string_view text, Map& out, std::vector<Damaged>& damaged, std::string& error);

private:
    void Load();
    std::string KeepAside(const std::string& text);
    void Notice(StoreProblem problem);

    std::string storageKey;
    Log* log;
    WebStorage& storage;
    Map values;
    bool dirty = false;
    bool writable = false;      // holds the storage and could read it
    bool writeFailing = false;  // logged; not again until a write works
    bool noticeGiven = false;
    std::optional<StoreNotice> notice;
};

}  // namespace engine
