#include "engine/resources/SceneBuilder.h"

#include <algorithm>
#include <set>

#include "engine/core/SafeFile.h"

namespace engine {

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
    const ReadResult read = ReadRegularFile(file, MaxBytes, text);
    if (read.status == ReadStatus::Missing) error = "cannot open the file";
    else if (read.status == ReadStatus::TooLarge)
        error = "the file is larger than the " + std::to_string(MaxBytes >> 20) + " MiB a scene or template may hold";
    else error = "the file " + read.error;
    return read.Ok();
}

bool ParseJsonText(const std::string& text, nlohmann::json& out, std::string& error) {
    // The parser keeps the last of two equal keys without a word; a key written twice is a mistake
    // in the file, so the keys of each open object are tracked, with the path that leads to it.
    using Event = nlohmann::json::parse_event_t;
    struct Open {
        bool isArray = false;
        // Objects hold a handful of keys: a list searched in turn beats a tree of them, up to a
        // point (a file can hold an object of any size).
        std::vector<std::string> few;
        std::set<std::string> many;
        bool Add(const std::string& key) {
            if (!many.empty()) return many.insert(key).second;
            if (std::find(few.begin(), few.end(), key) != few.end()) return false;
            few.push_back(key);
            if (few.size() > 32) {
                many.insert(few.begin(), few.end());
                few.clear();
            }
            return true;
        }
        std::string lastKey;
        size_t items = 0;
    };
    std::vector<Open> open;
    std::string repeated;
    auto pointer = [&] {
        std::string path;
        for (size_t i = 0; i + 1 < open.size(); ++i)
            path += "/" + (open[i].isArray ? std::to_string(open[i].items) : open[i].lastKey);
        return path.empty() ? std::string("the top") : path;
    };
    auto track = [&](int, Event event, nlohmann::json& parsed) {
        if (event == Event::object_start || event == Event::array_start) {
            open.push_back({event == Event::array_start, {}, {}, {}, 0});
        } else if (event == Event::object_end || event == Event::array_end) {
            if (!open.empty()) open.pop_back();
            if (!open.empty()) ++open.back().items;
        } else if (event == Event::key && !open.empty()) {
            Open& object = open.back();
            object.lastKey = parsed.get_ref<const std::string&>();
            if (!object.Add(object.lastKey) && repeated.empty())
                repeated = "the key \"" + object.lastKey + "\" appears twice in the object at " + pointer();
        } else if (event == Event::value && !open.empty()) {
            ++open.back().items;
        }
        return true;
    };
    try {
        out = nlohmann::json::parse(text, track);
    } catch (const nlohmann::json::parse_error& e) {
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    if (!repeated.empty()) {
        error = repeated;
        return false;
    }
    return true;
}

SceneBuilder::SceneBuilder(const TypeRegistry& r, std::string label) : registry(r), fileLabel(std::move(label)) {}

void SceneBuilder::Error(std::string objectPath, std::string field, std::string message) {
    errors.push_back({fileLabel, std::move(objectPath), std::move(field), std::move(message)});
}

bool SceneBuilder::BuildFile(const std::filesystem::path& file, std::vector<std::unique_ptr<GameObject>>& roots) {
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
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}
}  // namespace

std::unique_ptr<GameObject> SceneBuilder::BuildObject(const nlohmann::json& data, const std::string& parentPath) {
    if (!data.is_object() || !data.contains("name") || !data["name"].is_string()) {
        Error(parentPath, "", "an object needs a \"name\" string");
        return nullptr;
    }
    auto name = data["name"].get<std::string>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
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
            if (!v.is_object()) {
                Error(path, "rect", "expected an object");
                continue;
            }
            for (auto& [rk, rv] : v.items()) {
                Vec2* target = rk == "anchorMin"   ? &object->Rect.anchorMin
                               : rk == "anchorMax" ? &object->Rect.anchorMax
                               : rk == "pivot"     ? &object->Rect.pivot
                               : rk == "pos"       ? &object->Rect.anchoredPosition
                               : rk == "size"      ? &object->Rect.sizeDelta
                                                   : nullptr;
                if (!target) Error(path, "rect." + rk, "unknown key (anchorMin, anchorMax, pivot, pos, size)");
                else if (!ReadVec(rv, *target)) Error(path, "rect." + rk, "expected [x, y], got " + rv.dump());
            }
        } else {
            Error(path, key, "unknown object key (name, active, rect, components, children)");
        }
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
        if (!list.is_array()) Error(path, "children", "expected an array");
        else if (!list.empty() && std::count(path.begin(), path.end(), '/') + 1 >= static_cast<std::ptrdiff_t>(MaxDepth))
            Error(path, "children", "objects are nested deeper than " + std::to_string(MaxDepth) + " levels");
        else {
            std::set<std::string> names;
            for (auto& cd : list) {
                auto child = BuildObject(cd, path);
                if (!child) continue;
                if (!names.insert(child->Name).second)
                    Error(path + "/" + child->Name, "name", "two children of one object share this name");
                object->AddChild(std::move(child));
            }
        }
    }
    return object;
}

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
    ctx.findObject = [&built](std::string_view path) -> GameObject* {
        auto slash = path.find('/');
        for (auto& root : built)
            if (root->Name == path.substr(0, slash))
                return slash == std::string_view::npos ? root.get() : root->FindPath(path.substr(slash + 1));
        return nullptr;
    };
    for (auto& p : pending) {
        ctx.error.clear();
        if (!ReadFields(p.type->fields, p.component, *p.data, ctx, {"type", "enabled"}))
            Error(p.objectPath, p.type->name, ctx.error);
    }
    pending.clear();
    if (!errors.empty()) return false;
    roots = std::move(built);
    return true;
}

}  // namespace engine
