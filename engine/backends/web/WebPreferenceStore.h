#pragma once
// The preference store in the browser's local storage, under one key. Save() writes the whole map
// (it holds a few dozen small values) only when it changed, synchronously: once it returns the
// data is in the browser's own process, so a crash or reload of the page keeps it. A stored value
// that can't be read is kept aside under "<key>.damaged" and the game starts from defaults.
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

namespace engine {

class WebPreferenceStore : public PreferenceStore {
public:
    WebPreferenceStore(std::string storageKey, Log* log);

    bool HasKey(std::string_view key) const override { return values.find(key) != values.end(); }
    std::optional<PrefValue> Get(std::string_view key) const override;
    void Set(std::string_view key, PrefValue value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override;

    // The map as stored, and read back: exposed for tests of the format.
    static std::string Encode(const std::map<std::string, PrefValue, std::less<>>& values);
    static bool Decode(std::string_view text, std::map<std::string, PrefValue, std::less<>>& out, std::string& error);
    // The page's local storage (outside a page, a map of the process).
    static bool ReadStorage(const std::string& key, std::string& out);
    static bool WriteStorage(const std::string& key, const std::string& value);

private:
    std::string storageKey;
    Log* log;
    std::map<std::string, PrefValue, std::less<>> values;
    bool dirty = false;
};

}  // namespace engine
