#include "engine/prefs/PreferenceStore.h"

namespace engine {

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
