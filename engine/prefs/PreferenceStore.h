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

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual std::optional<PrefValue> Get(std::string_view key) const = 0;
    virtual void Set(std::string_view key, PrefValue value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Makes everything set so far survive a kill of the process once this returns.
    virtual void Save() = 0;

    // Typed reads: a key of another type reads as the default.
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;
    void SetInt(std::string_view key, std::int32_t v) { Set(key, v); }
    void SetFloat(std::string_view key, float v) { Set(key, v); }
    void SetString(std::string_view key, std::string_view v) { Set(key, std::string(v)); }
};

}  // namespace engine
