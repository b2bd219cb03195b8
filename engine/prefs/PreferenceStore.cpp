/*
 * Holds the parts every store shares: comparing values, numbering key sets, and typed reads that
 * go through Find and fall back to the default.
 */
#include "engine/prefs/PreferenceStore.h"

#include <atomic>
#include <bit>

namespace engine {

bool SamePrefValue(const PrefValue& a, const PrefValue& b) {
    // Types must match first: int 1 and float 1.0 differ, and std::get below would throw on
    // another type.
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

std::uint64_t NewKeysVersion() {
    // Starts at 1 because version 0 promises nothing.
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough: the numbers need only be distinct.
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t def) const {
    const PrefValue* v = Find(key);
    const auto* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    return i ? *i : def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
    const PrefValue* v = Find(key);
    const auto* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
    const PrefValue* v = Find(key);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(def);
}

}  // namespace engine
