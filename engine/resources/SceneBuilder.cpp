/*
 * Turns a scene or template file into a tree of game objects, in stages: ReadSceneText loads the
 * text, ParseJsonText makes a document of it through DocumentBuilder, and SceneBuilder::Build
 * makes the objects. Build works in two passes: BuildObject creates objects and components and
 * queues each component with its data in pending, then the queue is walked to fill the fields.
 * Problems gather in errors instead of ending the build at the first one, and the caller gets
 * objects only if that list is empty.
 */
#include "engine/resources/SceneBuilder.h"

#include <algorithm>
#include <set>
#include <type_traits>

#include "engine/core/SafeFile.h"

namespace engine {

// Leaves out the parts that are empty, as in "a.json: object 'Menu/Play': active: expected true or
// false".
std::string LoadError::ToString() const {
    std::string s = file;
    if (!objectPath.empty()) s += ": object '" + objectPath + "'";
    if (!field.empty()) s += ": " + field;
    return s + ": " + message;
}

bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error) {
    std::string text;
    return ReadSceneText(file, text, error) && ParseJsonText(text, out, error);
}

bool ReadSceneText(const std::filesystem::path& file, std::string& text, std::string& error) {
    // Far above any scene (the largest ships at a few hundred KiB); past it the file is not ours.
    constexpr std::size_t MaxBytes = 16u << 20;
    // error has a meaning only when this returns false.
    const ReadResult read = ReadRegularFile(file, MaxBytes, text);
    if (read.status == ReadStatus::Missing) error = "cannot open the file";
    else if (read.status == ReadStatus::TooLarge)
        error = "the file is larger than the " + std::to_string(MaxBytes >> 20) + " MiB a scene or template may hold";
    else error = "the file " + read.error;
    return read.Ok();
}

namespace {

// Builds the document from the parser's events. The library's own builder with a callback
// rescans the parent at the end of every object and array, which makes a long array of them
// quadratic; this one builds in one pass, finds a key written twice (the parser keeps the last of
// two without a word) and stops at a depth no scene comes near.
class DocumentBuilder {
public:
    using json = nlohmann::json;
    // Counts open containers: 512 may be open at once, and the 513th is refused.
    static constexpr size_t MaxDepth = 512;

    DocumentBuilder(const std::string& text, json& root) : text(text), root(root) {}

    bool null() { return Value(nullptr); }
    bool boolean(bool v) { return Value(v); }
    bool number_integer(json::number_integer_t v) { return Value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Value(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Value(v); }
    bool string(json::string_t& v) { return Value(std::move(v)); }
    // JSON text holds no binary values, but the parser's event interface requires the method.
    bool binary(json::binary_t& v) { return Value(json(std::move(v))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t& k) {
        Frame& top = open.back();
        // A key enters the container only with its value, and the value before this key is in by
        // now, so contains sees every earlier key: {"a":1,"a":2} stops at the second a. Returning
        // false ends the parse.
        if (top.container->contains(k) && error.empty()) {
            error = "the key \"" + k + "\" appears twice in the object at " + Pointer(open.size() - 1);
            return false;
        }
        top.key = std::move(k);
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        // The first reason is kept; a later one would hide where the trouble began.
        if (!error.empty()) return false;
        error = std::string("not valid JSON: ") + e.what();
        // A syntax error names its line and column itself; a number out of range does not.
        if constexpr (!std::is_same_v<Exception, json::parse_error>) error += " at " + Place(position);
        return false;
    }

    std::string error;

private:
    struct Frame {
        // Points into the tree being built. It stays valid because only the innermost open
        // container gains values, so no outer array can move its elements while one of them is
        // open.
        json* container;
        std::string key;  // of the value being read, in an object
    };

    // Where the next value goes: the root, the end of an array, or under the object's last key.
    json* Slot(json&& value) {
        if (open.empty()) {
            root = std::move(value);
            return &root;
        }
        Frame& top = open.back();
        if (top.container->is_array()) {
            top.container->push_back(std::move(value));
            return &top.container->back();
        }
        json& slot = (*top.container)[top.key];
        slot = std::move(value);
        return &slot;
    }
    bool Value(json&& value) {
        Slot(std::move(value));
        return true;
    }
    bool Open(json&& empty) {
        // Put in place before the depth check, so that Pointer can name the refused container too:
        // its parent array already counts it.
        json* container = Slot(std::move(empty));
        if (open.size() >= MaxDepth) {
            if (error.empty())
                error = "the data is nested deeper than " + std::to_string(MaxDepth) + " levels at " + Pointer(open.size());
            return false;
        }
        open.push_back({container, {}});
        return true;
    }
    bool Close() {
        open.pop_back();
        return true;
    }
    // The path to the container at depth `depth` (0 is the top): keys and array indexes.
    std::string Pointer(size_t depth) const {
        std::string path;
        for (size_t i = 0; i < depth; ++i) {
            const Frame& f = open[i];
            // The element being read is the array's last, hence size - 1. With the second object
            // of "objects" open, Pointer(2) gives /objects/1.
            path += "/" + (f.container->is_array() ? std::to_string(f.container->size() - 1) : f.key);
        }
        return path.empty() ? std::string("the top") : path;
    }
    std::string Place(std::size_t position) const {
        const size_t end = std::min(position, text.size());
        size_t line = 1, lineStart = 0;
        for (size_t i = 0; i < end; ++i)
            if (text[i] == '\n') ++line, lineStart = i + 1;
        return "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart);
    }

    const std::string& text;
    json& root;
    // Containers not yet closed, outermost first.
    std::vector<Frame> open;
};

}  // namespace

bool ParseJsonText(const std::string& text, nlohmann::json& out, std::string& error) {
    // Built apart from out, which keeps what it held when the text is refused.
    nlohmann::json document;
    DocumentBuilder builder(text, document);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text, &builder);
    } catch (const nlohmann::json::exception& e) {
        // The builder takes every error as it comes; this is for whatever the library adds later.
        if (builder.error.empty()) builder.error = std::string("not valid JSON: ") + e.what();
    }
    if (!parsed || !builder.error.empty()) {
        error = builder.error.empty() ? std::string("not valid JSON") : builder.error;
        return false;
    }
    out = std::move(document);
    return true;
}

SceneBuilder::SceneBuilder(const TypeRegistry& r, std::string label) : registry(r), fileLabel(std::move(label)) {}

void SceneBuilder::Error(std::string objectPath, std::string field, std::string message) {
    errors.push_back({fileLabel, std::move(objectPath), std::move(field), std::move(message)});
}

bool SceneBuilder::BuildFile(const std::filesystem::path& file, std::vector<std::unique_ptr<GameObject>>& roots) {
    // Must outlive Build, whose queue points into it.
    nlohmann::json doc;
    std::string error;
    if (!ReadJsonFile(file, doc, error)) {
        Error("", "", error);
        return false;
    }
    return Build(doc, roots);
}

namespace {
bool ReadVec(const nlohmann::json& v, Vec2& out) {
    // Checked in full before writing, so out is untouched on failure.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}
}  // namespace

// Writes only the keys present and leaves the rest of rect as it came. Good keys are written even
// when another one fails, so a caller that wants all or nothing passes a copy.
bool SceneBuilder::ReadRect(const std::string& path, const std::string& key, const nlohmann::json& v, RectTransform& rect) {
    if (!v.is_object()) {
        Error(path, key, "expected an object");
        return false;
    }
    bool good = true;
    for (auto& [rk, rv] : v.items()) {
        Vec2* target = rk == "anchorMin"   ? &rect.anchorMin
                       : rk == "anchorMax" ? &rect.anchorMax
                       : rk == "pivot"     ? &rect.pivot
                       : rk == "pos"       ? &rect.anchoredPosition
                       : rk == "size"      ? &rect.sizeDelta
                                           : nullptr;
        if (!target) Error(path, key + "." + rk, "unknown key (anchorMin, anchorMax, pivot, pos, size)");
        else if (!ReadVec(rv, *target)) Error(path, key + "." + rk, "expected [x, y], got " + rv.dump());
        else continue;
        good = false;
    }
    return good;
}

// Builds one object and, by recursion, its children; null means an error was added and the object
// is left out with all below it. Both null returns come before a component is queued, so pending
// never points into a dropped object.
std::unique_ptr<GameObject> SceneBuilder::BuildObject(const nlohmann::json& data, const std::string& parentPath) {
    if (!data.is_object() || !data.contains("name") || !data["name"].is_string()) {
        Error(parentPath, "", "an object needs a \"name\" string");
        return nullptr;
    }
    auto name = data["name"].get<std::string>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // Paths are split at '/', so a name holding one could not be found by its path.
    if (name.empty() || name.find('/') != std::string::npos) {
        Error(path, "name", "an object name is not empty and has no '/'");
        return nullptr;
    }
    auto object = std::make_unique<GameObject>(name);
    for (auto& [key, v] : data.items()) {
        if (key == "name" || key == "components" || key == "children") continue;
        if (key == "active") {
            if (!v.is_boolean()) Error(path, "active", "expected true or false");
            else object->activeSelf = v.get<bool>();
        } else if (key == "rect") {
            ReadRect(path, "rect", v, object->Rect);
        } else if (key == "landscapeRect") {
            continue;  // read once the upright rectangle it starts from is known
        } else {
            Error(path, key, "unknown object key (name, active, rect, landscapeRect, components, children)");
        }
    }
    // What a landscape rectangle leaves out is the upright one's.
    if (auto it = data.find("landscapeRect"); it != data.end()) {
        // Copied after the loop because the document's keys come sorted, landscapeRect before
        // rect. With an upright size of [100, 50] and a landscape rectangle giving only pos, the
        // size stays [100, 50].
        RectTransform landscape = object->Rect;
        // Set only when every key was good; a half-read rectangle is dropped.
        if (ReadRect(path, "landscapeRect", *it, landscape)) object->LandscapeRect = landscape;
    }
    if (data.contains("components")) {
        const auto& list = data["components"];
        if (!list.is_array()) Error(path, "components", "expected an array");
        else
            for (size_t i = 0; i < list.size(); ++i) {
                const auto& cd = list[i];
                const std::string where = "components[" + std::to_string(i) + "]";
                if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string()) {
                    Error(path, where, "a component needs a \"type\" string");
                    continue;
                }
                auto typeName = cd["type"].get<std::string>();
                const TypeInfo* type = registry.Find(typeName);
                if (!type) {
                    Error(path, where, "unknown component type '" + typeName + "'");
                    continue;
                }
                auto component = registry.Create(*type);
                if (cd.contains("enabled")) {
                    if (!cd["enabled"].is_boolean()) Error(path, where + ".enabled", "expected true or false");
                    else component->enabled = cd["enabled"].get<bool>();
                }
                // The raw pointer survives the move below, which passes on ownership but not the
                // component's address. The data pointer leads into the caller's document, which
                // must stay unchanged until Build is done.
                pending.push_back({component.get(), type, &cd, path});
                component->owner = object.get();
                object->components.push_back(std::move(component));
            }
    }
    if (data.contains("children")) {
        const auto& list = data["children"];
        // Every walk of the tree (building, layout, drawing) recurses: a file must not decide the
        // stack's depth.
        constexpr size_t MaxDepth = 64;
        // Names hold no '/', so an object's level is its slashes plus one. An object at level 64
        // has 63 slashes and may have an empty children list, but no child.
        if (!list.is_array()) Error(path, "children", "expected an array");
        else if (!list.empty() && std::count(path.begin(), path.end(), '/') + 1 >= static_cast<std::ptrdiff_t>(MaxDepth))
            Error(path, "children", "objects are nested deeper than " + std::to_string(MaxDepth) + " levels");
        else {
            std::set<std::string> names;
            for (auto& cd : list) {
                auto child = BuildObject(cd, path);
                // The child has already reported its own error; its siblings are still built, to
                // find theirs.
                if (!child) continue;
                if (!names.insert(child->Name).second)
                    Error(path + "/" + child->Name, "name", "two children of one object share this name");
                // A child with a repeated name is added all the same, so its components are
                // checked as well; the error keeps the tree from the caller.
                object->AddChild(std::move(child));
            }
        }
    }
    return object;
}

// Replaces roots only on success and leaves it alone otherwise. Errors already in the list count
// too, since it is not cleared here: a builder that has failed once keeps returning false.
bool SceneBuilder::Build(const nlohmann::json& doc, std::vector<std::unique_ptr<GameObject>>& roots) {
    pending.clear();
    std::vector<std::unique_ptr<GameObject>> built;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        Error("", "", "expected {\"objects\": [...]} at the top");
        return false;
    }
    for (auto& [key, _] : doc.items())
        if (key != "objects" && key != "comment") Error("", key, "unknown top-level key");
    std::set<std::string> names;
    for (auto& od : doc["objects"]) {
        auto object = BuildObject(od, "");
        if (!object) continue;
        if (!names.insert(object->Name).second) Error(object->Name, "name", "two root objects share this name");
        built.push_back(std::move(object));
    }
    // Fields are filled once every object exists, so references may point anywhere in the file.
    FieldContext ctx;
    ctx.registry = &registry;
    // "Menu/Play" picks the root Menu and asks it for Play; without a slash the whole text is the
    // root's name. It reads built by reference, so it must not be used once built has been moved
    // to roots.
    ctx.findObject = [&built](std::string_view path) -> GameObject* {
        auto slash = path.find('/');
        for (auto& root : built)
            if (root->Name == path.substr(0, slash))
                return slash == std::string_view::npos ? root.get() : root->FindPath(path.substr(slash + 1));
        return nullptr;
    };
    for (auto& p : pending) {
        // Cleared for each component, or one would report the message of the one before.
        ctx.error.clear();
        if (!ReadFields(p.type->fields, p.component, *p.data, ctx, {"type", "enabled"}))
            Error(p.objectPath, p.type->name, ctx.error);
    }
    // The entries point into doc and built, either of which may be gone after this call.
    pending.clear();
    // A single error anywhere withholds the whole file, and the objects made so far are freed with
    // built.
    if (!errors.empty()) return false;
    roots = std::move(built);
    return true;
}

}  // namespace engine
