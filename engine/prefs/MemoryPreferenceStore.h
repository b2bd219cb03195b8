#pragma once
// A store that keeps everything in memory and never touches storage: for tests and for runs
// that must leave the player's data alone.
#include <map>

#include "engine/prefs/PreferenceStore.h"

namespace engine {

class MemoryPreferenceStore : public PreferenceStore {
public:
    bool HasKey(std::string_view key) const override { return values.find(key) != values.end(); }
    std::optional<PrefValue> Get(std::string_view key) const override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    const PrefValue* Find(std::string_view key) const override {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
    void Set(std::string_view key, PrefValue value) override { values.insert_or_assign(std::string(key), std::move(value)); }
    void DeleteKey(std::string_view key) override {
        auto it = values.find(key);
        if (it != values.end()) values.erase(it);
    }
    void DeleteAll() override { values.clear(); }
    void Save() override {
        if (!DeferredToBatch()) ++saves;
    }

    int saves = 0;  // made, not those a batch held back

private:
    std::map<std::string, PrefValue, std::less<>> values;
};

}  // namespace engine
