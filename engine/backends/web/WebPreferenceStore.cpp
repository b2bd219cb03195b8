#include "engine/backends/web/WebPreferenceStore.h"

#include <climits>
#include <cstdlib>

#include <nlohmann/json.hpp>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Null when the key is absent; the caller frees the text.
EM_JS(char*, karvo_js_storage_get, (const char* key), {
    const v = Module.karvo.storageGet(UTF8ToString(key));
    if (v === null) return 0;
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
EM_JS(int, karvo_js_storage_set, (const char* key, const char* value),
      { return Module.karvo.storageSet(UTF8ToString(key), UTF8ToString(value)) ? 1 : 0; });
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
bool WebPreferenceStore::ReadStorage(const std::string& key, std::string& out) {
    char* text = karvo_js_storage_get(key.c_str());
    if (!text) return false;
    out = text;
    free(text);
    return true;
}
bool WebPreferenceStore::WriteStorage(const std::string& key, const std::string& value) {
    return karvo_js_storage_set(key.c_str(), value.c_str()) != 0;
}
#else
namespace {
// Outside a page (the store's tests) storage is a map of this process.
std::map<std::string, std::string>& Storage() {
    static std::map<std::string, std::string> storage;
    return storage;
}
}  // namespace
bool WebPreferenceStore::ReadStorage(const std::string& key, std::string& out) {
    auto it = Storage().find(key);
    if (it == Storage().end()) return false;
    out = it->second;
    return true;
}
bool WebPreferenceStore::WriteStorage(const std::string& key, const std::string& value) {
    Storage()[key] = value;
    return true;
}
#endif

WebPreferenceStore::WebPreferenceStore(std::string key, Log* l) : storageKey(std::move(key)), log(l) {
    std::string text;
    if (!ReadStorage(storageKey, text)) return;
    std::string error;
    if (Decode(text, values, error)) return;
    values.clear();
    WriteStorage(storageKey + ".damaged", text);
    if (log) log->Error("the stored preferences '" + storageKey + "' can't be read (" + error + "); kept aside as '" +
                        storageKey + ".damaged', starting afresh");
}

std::optional<PrefValue> WebPreferenceStore::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void WebPreferenceStore::Set(std::string_view key, PrefValue value) {
    auto it = values.find(key);
    if (it != values.end() && it->second == value) return;
    values.insert_or_assign(std::string(key), std::move(value));
    dirty = true;
}

void WebPreferenceStore::DeleteKey(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    dirty = true;
}

void WebPreferenceStore::DeleteAll() {
    if (values.empty()) return;
    values.clear();
    dirty = true;
}

void WebPreferenceStore::Save() {
    if (!dirty) return;
    if (!WriteStorage(storageKey, Encode(values))) {
        if (log) log->Error("the preferences could not be written to the browser's storage (full or refused)");
        return;
    }
    dirty = false;
}

// {"KEY": {"i": 12}} for integers, {"f": 0.5} for numbers, {"s": "text"} for strings.
std::string WebPreferenceStore::Encode(const std::map<std::string, PrefValue, std::less<>>& map) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : map) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) out[key] = {{"i", *i}};
        else if (const auto* f = std::get_if<float>(&value)) out[key] = {{"f", *f}};
        else out[key] = {{"s", std::get<std::string>(value)}};
    }
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool WebPreferenceStore::Decode(std::string_view text, std::map<std::string, PrefValue, std::less<>>& out,
                                std::string& error) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    std::map<std::string, PrefValue, std::less<>> read;
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_object() || value.size() != 1) {
            error = "value of '" + key + "' is not {\"i\"|\"f\"|\"s\": ...}";
            return false;
        }
        const auto first = value.items().begin();
        const std::string kind = first.key();
        const nlohmann::json& v = first.value();
        if (kind == "i" && v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX)
            read[key] = static_cast<std::int32_t>(v.get<std::int64_t>());
        else if (kind == "f" && v.is_number()) read[key] = v.get<float>();
        else if (kind == "s" && v.is_string()) read[key] = v.get<std::string>();
        else {
            error = "value of '" + key + "' has a wrong type";
            return false;
        }
    }
    out = std::move(read);
    return true;
}

}  // namespace engine
