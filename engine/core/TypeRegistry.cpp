/*
 * Turns handler arguments from JSON or text into typed values, and looks up, makes, copies and
 * names components through their registered TypeInfo. The lookups by name go through `byName`,
 * whose keys and pointers lead into `types`, which owns the TypeInfo objects; the scans for a type
 * or for the list of names walk `types` itself. Create and Clone both call the plain functions
 * stored at registration and then stamp the type name, which Clone later relies on to find the
 * type again.
 */
#include "engine/core/TypeRegistry.h"

#include <charconv>
#include <cmath>

namespace engine {

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no argument";
        case ArgKind::Bool: return "bool";
        case ArgKind::Int: return "integer";
        case ArgKind::Float: return "number";
        case ArgKind::String: return "string";
    }
    return "?";
}

bool ArgFromJson(ArgKind kind, const nlohmann::json& value, HandlerArg& out) {
    switch (kind) {
        case ArgKind::None: out = std::monostate{}; return value.is_null();
        case ArgKind::Bool:
            if (!value.is_boolean()) return false;
            out = value.get<bool>();
            return true;
        case ArgKind::Int:
            // The value must survive a round trip through int: 3000000000 comes back as
            // -1294967296, differs, and is refused instead of wrapping. A JSON 3.0 is a float and
            // is refused as well.
            if (!value.is_number_integer() || value.get<std::int64_t>() != static_cast<int>(value.get<std::int64_t>()))
                return false;
            out = static_cast<int>(value.get<std::int64_t>());
            return true;
        case ArgKind::Float:
            if (!value.is_number()) return false;
            out = value.get<float>();
            return true;
        case ArgKind::String:
            if (!value.is_string()) return false;
            out = value.get<std::string>();
            return true;
    }
    return false;
}

bool ArgFromText(ArgKind kind, std::string_view text, HandlerArg& out) {
    switch (kind) {
        case ArgKind::None: out = std::monostate{}; return text.empty();
        case ArgKind::Bool:
            if (text == "true" || text == "on" || text == "1") out = true;
            else if (text == "false" || text == "off" || text == "0") out = false;
            else return false;
            return true;
        case ArgKind::Int: {
            int v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // The number must use up the whole text: "12x" stops at the x and is refused, and
            // empty text fails with an error code.
            if (ec != std::errc() || end != text.data() + text.size()) return false;
            out = v;
            return true;
        }
        case ArgKind::Float: {
            float v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // from_chars also reads "inf" and "nan", hence the check for a finite value.
            if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
            out = v;
            return true;
        }
        case ArgKind::String: out = std::string(text); return true;
    }
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const HandlerInfo* TypeInfo::FindHandler(std::string_view handlerName) const {
    for (auto& h : handlers)
        if (h.name == handlerName) return &h;
    return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

std::unique_ptr<Component> TypeRegistry::Create(const TypeInfo& type) const {
    auto c = type.create();
    c->typeName = type.name;
    return c;
}

// Null when the original's type name isn't registered. ResetForCopy runs after the copy
// constructor has brought over the original's state.
std::unique_ptr<Component> TypeRegistry::Clone(const Component& original) const {
    const TypeInfo* type = Find(original.TypeName());
    if (!type) return nullptr;
    auto c = type->clone(original);
    c->ResetForCopy();
    c->typeName = type->name;
    return c;
}

std::string TypeRegistry::NameOf(const Component& component) const {
    // typeid of a reference gives the object's dynamic type, so a class derived from a registered
    // one doesn't match its base.
    const std::type_index type = typeid(component);
    for (auto& [name, info] : types)
        if (info->cppType == type) return name;
    return {};
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    // `types` is an ordered map, so the names come out sorted.
    for (auto& [name, _] : types) out.push_back(name);
    return out;
}

namespace detail {
void AddHandler(std::vector<HandlerInfo>& handlers, std::string name, ArgKind arg,
                void (*invoke)(const HandlerInfo&, Component&, const HandlerArg&), const void* method, size_t size) {
    HandlerInfo& h = handlers.emplace_back();
    h.name = std::move(name);
    h.arg = arg;
    h.invoke = invoke;
    // `size` must not exceed the 32 bytes of `method`; TypeBuilder::Handler checks that at compile
    // time. Invoke copies the same bytes back into a method pointer.
    std::memcpy(h.method, method, size);
}
}  // namespace detail

}  // namespace engine
