#include "engine/prefs/PreferenceStore.h"

#include <bit>

namespace engine {

bool SamePrefValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t def) const {
    auto v = Get(key);
    if (v && std::holds_alternative<std::int32_t>(*v)) return std::get<std::int32_t>(*v);
    return def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
    auto v = Get(key);
    if (v && std::holds_alternative<float>(*v)) return std::get<float>(*v);
    return def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
    auto v = Get(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return std::string(def);
}

}  // namespace engine
