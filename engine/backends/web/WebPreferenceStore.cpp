/*
 * Keeps typed preferences in a map in memory and stores them as one JSON text under a single
 * storage key, through a WebStorage that is the browser's under Emscripten and a plain map
 * elsewhere. Load fills the map through Decode, and copies what can't be decoded to another key
 * before the main one is rewritten. Set and the deletes change only the map and mark it dirty;
 * Save encodes and writes it. Writing also depends on the writable flag, which falls when another
 * tab holds the storage or a load can't be completed without risking stored data, and rises again
 * in TakeOver.
 */
#include "engine/backends/web/WebPreferenceStore.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's answers (karvo.js) are {status, text}: status as WebStorageResult, text the stored
// value or the browser's error, handed over in memory the caller frees. value null reads.
EM_JS(int, karvo_js_storage, (const char* key, const char* value, char** text), {
    const k = UTF8ToString(key);
    const r = value ? Module.karvo.storageSet(k, UTF8ToString(value)) : Module.karvo.storageGet(k);
    if (typeof r.text === 'string') {
        // The byte count leaves out the closing NUL, hence the 1: "é" is 2 bytes and needs 3.
        const n = lengthBytesUTF8(r.text) + 1;
        const p = _malloc(n);
        stringToUTF8(r.text, p, n);
        // HEAPU32 is indexed in 4-byte words, so address 1024 is element 256. Without a text the
        // pointer isn't written, so the caller must set it to null beforehand.
        HEAPU32[text >> 2] = p;
    }
    return r.status;
});
EM_JS(int, karvo_js_storage_held, (), { return Module.karvo.storageHeld() ? 1 : 0; });
EM_JS(char*, karvo_js_storage_place, (), {
    const v = String(location.origin);
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
#endif

namespace engine {

namespace {

#ifdef __EMSCRIPTEN__
// A status outside the enum's range up to NotHeld counts as a failure, so the cast can't yield a
// value the switches don't know.
WebStorageResult ResultOf(int status) {
    if (status < 0 || status > static_cast<int>(WebStorageResult::NotHeld)) return WebStorageResult::Failed;
    return static_cast<WebStorageResult>(status);
}

// Takes ownership of memory the page allocated with _malloc: copies it, then frees it. Null
// becomes an empty string.
std::string Taken(char* text) {
    if (!text) return {};
    std::string out = text;
    free(text);
    return out;
}

class BrowserStorage : public WebStorage {
public:
    // The page hands back one text for both cases: it goes to out when the status is Done and to
    // error otherwise, leaving the other one untouched.
    WebStorageResult Read(const std::string& key, std::string& out, std::string& error) override {
        char* text = nullptr;
        const WebStorageResult result = ResultOf(karvo_js_storage(key.c_str(), nullptr, &text));
        (result == WebStorageResult::Done ? out : error) = Taken(text);
        return result;
    }
    WebStorageResult Write(const std::string& key, const std::string& value, std::string& error) override {
        char* text = nullptr;
        const WebStorageResult result = ResultOf(karvo_js_storage(key.c_str(), value.c_str(), &text));
        error = Taken(text);
        return result;
    }
    bool Held() override { return karvo_js_storage_held() != 0; }
    std::string Place() override { return Taken(karvo_js_storage_place()); }
};
#endif

// Whether JSON writes the text as it is: it carries UTF-8 only.
bool JsonCarries(const std::string& text) {
    // With its default error handler dump throws on invalid UTF-8, and that exception is the
    // answer.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

WebStorageResult MemoryWebStorage::Read(const std::string& key, std::string& out, std::string&) {
    auto it = items.find(key);
    if (it == items.end()) return WebStorageResult::Absent;
    out = it->second;
    return WebStorageResult::Done;
}

WebStorageResult MemoryWebStorage::Write(const std::string& key, const std::string& value, std::string&) {
    // Reads go on working while the storage isn't held; only writes are refused, as for a second
    // tab.
    if (!held) return WebStorageResult::NotHeld;
    items[key] = value;
    return WebStorageResult::Done;
}

// One instance for the whole program, made at the first call; stores given no storage of their own
// share it.
WebStorage& PageStorage() {
#ifdef __EMSCRIPTEN__
    static BrowserStorage storage;
#else
    static MemoryWebStorage storage;
#endif
    return storage;
}

WebPreferenceStore::WebPreferenceStore(std::string key, Log* l, WebStorage* s)
    : storageKey(std::move(key)), log(l), storage(s ? *s : PageStorage()) {
    // Asked before Load, which consults writable to decide whether this tab may set damaged values
    // aside and rewrite the rest.
    writable = storage.Held();
    if (!writable) {
        if (log)
            log->Error("preferences: another tab of the game holds its storage; this one plays on what is stored "
                       "and saves nothing until that tab is closed");
        Notice(StoreProblem::HeldByOther);
    }
    Load();
}

// Load replaces the map, so changes made here while the tab couldn't save are dropped in favour of
// what is stored. Writable is set first so that Load may repair damage; it can also clear it
// again.
void WebPreferenceStore::TakeOver() {
    writable = true;
    if (log) log->Info("preferences: this tab now holds the game's storage; it reads what is stored and saves from now on");
    Load();
}

void WebPreferenceStore::Load() {
    values.clear();
    dirty = false;
    std::string text, error;
    switch (storage.Read(storageKey, text, error)) {
        // Nothing stored yet is the normal first start: the map stays empty and writable is left
        // as it was.
        case WebStorageResult::Absent: return;
        case WebStorageResult::Done: break;
        default:
            // A refused read says nothing about what is stored, which may be the player's whole game.
            if (log)
                log->Error("preferences: the browser refused to read the stored preferences '" + storageKey + "' (" +
                           error + "); the game starts without them and saves nothing, so that they stay as they are");
            Notice(StoreProblem::CannotRead);
            writable = false;
            return;
    }
    std::vector<Damaged> damaged;
    std::string whole;
    // A failed Decode leaves damaged empty, and the message built below relies on that to tell a
    // wholly unreadable text from single bad values.
    if (!Decode(text, values, damaged, error)) {
        whole = text;
    } else if (!damaged.empty()) {
        // Only the bad entries are copied: from {"a":{"i":1},"b":{"i":"x"}} the copy is
        // {"b":{"i":"x"}}, while a stays in the map.
        nlohmann::json aside = nlohmann::json::object();
        for (const auto& d : damaged) aside[d.key] = nlohmann::json::parse(d.stored);
        whole = aside.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        return;
    }
    std::string what;
    if (damaged.empty()) {
        what = "the stored preferences '" + storageKey + "' can't be read (" + error + ")";
    } else {
        for (const auto& d : damaged) what += (what.empty() ? "" : ", ") + ("'" + d.key + "' (" + d.why + ")");
        what = "stored values that can't be read: " + what;
    }
    // Another tab holds the storage and keeps the copy: this one only plays without them.
    if (!writable) {
        if (log) log->Error("preferences: " + what + "; this tab plays without them");
        return;
    }
    Notice(StoreProblem::SetAside);
    const std::string aside = KeepAside(whole);
    if (aside.empty()) {
        if (log)
            log->Error("preferences: " + what + "; they could not be kept aside, so nothing is saved in this page");
        // Without a copy, a later Save would overwrite the only record of the damaged values.
        writable = false;
        return;
    }
    if (log) log->Error("preferences: " + what + "; kept aside as '" + aside + "', the other values are used");
    // Written at once without them: the next page must not find them and keep another copy.
    dirty = true;
    // Nothing has been Set yet, so without the dirty mark Save would return before writing.
    Save();
}

// Returns the name the copy was stored under, or an empty string if it wasn't stored. Earlier
// copies are not overwritten: with ".damaged-1" taken, ".damaged-2" is tried, up to 1000.
std::string WebPreferenceStore::KeepAside(const std::string& text) {
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = storageKey + ".damaged-" + std::to_string(n);
        std::string existing, error;
        const WebStorageResult found = storage.Read(name, existing, error);
        if (found == WebStorageResult::Done) continue;
        // A read that fails doesn't show whether the name is free, so the search stops rather than
        // risk writing over a copy.
        if (found != WebStorageResult::Absent) return {};
        return storage.Write(name, text, error) == WebStorageResult::Done ? name : std::string();
    }
    return {};
}

std::optional<PrefValue> WebPreferenceStore::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void WebPreferenceStore::Set(std::string_view key, PrefValue value) {
    const auto* f = std::get_if<float>(&value);
    const auto* s = std::get_if<std::string>(&value);
    const std::string name(key);
    if ((f && !std::isfinite(*f)) || (s && !JsonCarries(*s)) || !JsonCarries(name)) {
        // JSON would write null or change the text, and the next page would read something else.
        if (log)
            log->Error("preferences: '" + (JsonCarries(name) ? name : std::string("(not UTF-8)")) + "' can't be set to " +
                       (f ? std::to_string(*f) : std::string("that text")) +
                       ": stored values are finite numbers and UTF-8 text; it stays as it was");
        return;
    }
    auto it = values.find(key);
    // An equal value doesn't mark the map dirty, so setting it again and again causes no write.
    if (it != values.end() && SamePrefValue(it->second, value)) return;
    values.insert_or_assign(name, std::move(value));
    dirty = true;
}

void WebPreferenceStore::DeleteKey(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    dirty = true;
}

// Empties only the map; the stored text becomes {} at the next Save that goes through.
void WebPreferenceStore::DeleteAll() {
    if (values.empty()) return;
    values.clear();
    dirty = true;
}

void WebPreferenceStore::Save() {
    // Returning here leaves dirty as it is, so changes held back by a batch are still due at a
    // later Save.
    if (!dirty || !writable || DeferredToBatch()) return;
    std::string error;
    const WebStorageResult result = storage.Write(storageKey, Encode(values), error);
    if (result == WebStorageResult::Done) {
        dirty = false;
        if (writeFailing && log) log->Info("preferences: the browser's storage takes them again");
        writeFailing = false;
        return;
    }
    // Dirty stays set, but the cleared writable stops further attempts until TakeOver, which
    // reloads first.
    if (result == WebStorageResult::NotHeld) {
        // Another tab took the storage over: whatever it wrote is newer than this map.
        writable = false;
        if (log) log->Error("preferences: another tab of the game holds its storage now; this one saves nothing");
        Notice(StoreProblem::HeldByOther);
        return;
    }
    // Any other failure keeps both dirty and writable, so the next Save tries again. writeFailing
    // limits the log to one error per run of failures, and the first success reports the recovery.
    Notice(result == WebStorageResult::Full ? StoreProblem::DiskFull : StoreProblem::CannotWrite);
    if (!writeFailing && log)
        log->Error("preferences: the browser's storage refused them (" + error + "); they stay in this page and " +
                   "saving is tried again (not reported again until it works)");
    writeFailing = true;
}

// Hands the notice over and leaves none behind, so a second call returns nullopt.
std::optional<StoreNotice> WebPreferenceStore::TakeNotice() {
    std::optional<StoreNotice> taken;
    taken.swap(notice);
    return taken;
}

// Only the first problem in the store's life becomes a notice, even after it was taken. If the
// constructor finds the storage held and Load then can't read it, HeldByOther is the one kept.
void WebPreferenceStore::Notice(StoreProblem problem) {
    if (noticeGiven) return;
    noticeGiven = true;
    notice = StoreNotice{problem, storage.Place()};
}

// {"KEY": {"i": 12}} for integers, {"f": 0.5} for numbers, {"s": "text"} for strings.
std::string WebPreferenceStore::Encode(const Map& map) {
    // Started as an object so that an empty map is written as {}; a default json value would be
    // written as null, which Decode rejects.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : map) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) out[key] = {{"i", *i}};
        else if (const auto* f = std::get_if<float>(&value)) out[key] = {{"f", *f}};
        else out[key] = {{"s", std::get<std::string>(value)}};
    }
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Returns false only when the text as a whole is no JSON object, and then out and damaged are
// untouched. Single bad entries go to damaged with their JSON and a reason, and the rest are still
// read.
bool WebPreferenceStore::Decode(std::string_view text, Map& out, std::vector<Damaged>& damaged, std::string& error) {
    // The false turns exceptions off: a syntax error gives a discarded value instead.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    Map read;
    std::vector<Damaged> bad;
    for (const auto& item : doc.items()) {
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        auto refuse = [&](std::string why) {
            bad.push_back({key, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), std::move(why)});
        };
        // Exactly one member is required, so {"i":1,"s":"x"} is refused rather than one type being
        // picked; it also makes begin() below valid.
        if (!value.is_object() || value.size() != 1) {
            refuse("not {\"i\"|\"f\"|\"s\": ...}");
            continue;
        }
        const auto first = value.items().begin();
        const std::string kind = first.key();
        const nlohmann::json& v = first.value();
        // Unsigned values need their own check: 18446744073709551615 read as int64 becomes -1,
        // which would pass the range test.
        if (kind == "i") {
            if (v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX &&
                !(v.is_number_unsigned() && v.get<std::uint64_t>() > INT32_MAX))
                read[key] = static_cast<std::int32_t>(v.get<std::int64_t>());
            else
                refuse("not a 32-bit integer");
        } else if (kind == "f") {
            // A number past a float's range would be read as infinity, which JSON can't write back.
            if (v.is_number() && std::fabs(v.get<double>()) <= FLT_MAX) read[key] = v.get<float>();
            else refuse("not a number a float holds");
        } else if (kind == "s") {
            if (v.is_string()) read[key] = v.get<std::string>();
            else refuse("not text");
        } else {
            refuse("of no known type");
        }
    }
    out = std::move(read);
    damaged = std::move(bad);
    return true;
}

}  // namespace engine
