#pragma once
// How a field of a given C++ type is read from scene data. Every codec names its type for
// error messages and fails with a message in ctx.error rather than throwing.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Component;
class TypeRegistry;

struct FieldContext {
    // Finds an object by its path from the root of the tree being loaded.
    std::function<GameObject*(std::string_view path)> findObject;
    const TypeRegistry* registry = nullptr;
    std::string error;
};

// Where the objects and components of a copied tree went. References into the tree follow the
// copy; references to anything else stay as they are.
struct CopyMap {
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;

    GameObject* Object(GameObject* original) const {
        auto it = objects.find(original);
        return it == objects.end() ? original : it->second;
    }
    Component* ComponentOf(Component* original) const {
        auto it = components.find(original);
        return it == components.end() ? original : it->second;
    }
};

struct FieldInfo;

template <class T>
class RecordBuilder;

template <class T>
concept DescribedRecord = requires(RecordBuilder<T>& b) { T::Describe(b); };

template <class T>
struct FieldCodec;

// A codec whose values may hold references provides `static void Remap(T&, const CopyMap&)`.
template <class T>
concept RemapsReferences = requires(T& value, const CopyMap& map) { FieldCodec<T>::Remap(value, map); };

template <>
struct FieldCodec<int> {
    static std::string_view TypeName() { return "integer"; }
    static bool Read(const nlohmann::json& v, int& out, FieldContext& ctx);
};
template <>
struct FieldCodec<float> {
    static std::string_view TypeName() { return "number"; }
    static bool Read(const nlohmann::json& v, float& out, FieldContext& ctx);
};
template <>
struct FieldCodec<bool> {
    static std::string_view TypeName() { return "bool"; }
    static bool Read(const nlohmann::json& v, bool& out, FieldContext& ctx);
};
template <>
struct FieldCodec<std::string> {
    static std::string_view TypeName() { return "string"; }
    static bool Read(const nlohmann::json& v, std::string& out, FieldContext& ctx);
};
template <>
struct FieldCodec<Color> {
    static std::string_view TypeName() { return "colour (\"#rrggbb\" or \"#rrggbbaa\")"; }
    static bool Read(const nlohmann::json& v, Color& out, FieldContext& ctx);
};
template <>
struct FieldCodec<Vec2> {
    static std::string_view TypeName() { return "pair of numbers"; }
    static bool Read(const nlohmann::json& v, Vec2& out, FieldContext& ctx);
};
template <>
struct FieldCodec<GameObject*> {
    static std::string_view TypeName() { return "object path"; }
    static bool Read(const nlohmann::json& v, GameObject*& out, FieldContext& ctx);
    static void Remap(GameObject*& v, const CopyMap& map) { v = map.Object(v); }
};

// A reference to a component: the path of an object that carries one of that type.
template <class C>
    requires std::derived_from<C, Component>
struct FieldCodec<C*> {
    static std::string_view TypeName() { return "object path (with the referenced component)"; }
    static bool Read(const nlohmann::json& v, C*& out, FieldContext& ctx) {
        GameObject* object = nullptr;
        if (!FieldCodec<GameObject*>::Read(v, object, ctx)) return false;
        if (!object) {
            out = nullptr;
            return true;
        }
        out = object->GetComponent<C>();
        if (!out) {
            ctx.error = "object '" + v.get<std::string>() + "' has no component of the referenced type";
            return false;
        }
        return true;
    }
    // A copy has the type of its original.
    static void Remap(C*& v, const CopyMap& map) { v = static_cast<C*>(map.ComponentOf(v)); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string_view TypeName() { return "array"; }
    static bool Read(const nlohmann::json& v, std::vector<T>& out, FieldContext& ctx) {
        if (!v.is_array()) {
            ctx.error = "expected an array";
            return false;
        }
        std::vector<T> items(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            if (!FieldCodec<T>::Read(v[i], items[i], ctx)) {
                ctx.error = "[" + std::to_string(i) + "]: " + ctx.error;
                return false;
            }
        }
        out = std::move(items);
        return true;
    }
    static void Remap(std::vector<T>& v, const CopyMap& map)
        requires RemapsReferences<T>
    {
        for (auto& item : v) FieldCodec<T>::Remap(item, map);
    }
};

template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
    static std::string_view TypeName() { return "fixed-size array"; }
    static bool Read(const nlohmann::json& v, std::array<T, N>& out, FieldContext& ctx) {
        if (!v.is_array() || v.size() != N) {
            ctx.error = "expected an array of " + std::to_string(N);
            return false;
        }
        for (size_t i = 0; i < N; ++i)
            if (!FieldCodec<T>::Read(v[i], out[i], ctx)) {
                ctx.error = "[" + std::to_string(i) + "]: " + ctx.error;
                return false;
            }
        return true;
    }
    static void Remap(std::array<T, N>& v, const CopyMap& map)
        requires RemapsReferences<T>
    {
        for (auto& item : v) FieldCodec<T>::Remap(item, map);
    }
};

// A field of a record or component type: its reader and, for a field that holds references, its
// remapper are plain functions of the member's type and owner, given the member itself as bytes.
// One function per kind of member instead of a closure per field (each closure's own copying and
// destroying functions too): far fewer distinct functions run as the first scene loads, each of
// which a browser compiles the first time it runs.
struct FieldInfo {
    std::string name;
    std::string typeName;
    bool (*readMember)(const FieldInfo& field, void* object, const nlohmann::json& value, FieldContext& ctx) = nullptr;
    // Points the field's references at a copied tree; null for fields that hold none.
    void (*remapMember)(const FieldInfo& field, void* object, const CopyMap& map) = nullptr;
    // The pointer to the member, copied in bytes.
    alignas(std::max_align_t) unsigned char member[16] = {};

    bool read(void* object, const nlohmann::json& value, FieldContext& ctx) const {
        return readMember(*this, object, value, ctx);
    }
    bool Remaps() const { return remapMember != nullptr; }
    void remap(void* object, const CopyMap& map) const { remapMember(*this, object, map); }
};

namespace detail {
// Out of line: every field a type describes calls it, and one copy keeps those descriptions short.
[[gnu::noinline]] void AddField(std::vector<FieldInfo>& fields, std::string name, std::string_view typeName,
                                bool (*read)(const FieldInfo&, void*, const nlohmann::json&, FieldContext&),
                                void (*remap)(const FieldInfo&, void*, const CopyMap&), const void* member, size_t size);

// `object` is the owner itself for a record and the owner as a Component for a component type.
template <class Owner, class F, bool ViaComponent>
struct MemberField {
    static F& Of(const FieldInfo& field, void* object) {
        F Owner::*member;
        std::memcpy(&member, field.member, sizeof member);
        Owner* owner;
        if constexpr (ViaComponent) owner = static_cast<Owner*>(static_cast<Component*>(object));
        else owner = static_cast<Owner*>(object);
        return owner->*member;
    }
    static bool Read(const FieldInfo& field, void* object, const nlohmann::json& value, FieldContext& ctx) {
        return FieldCodec<F>::Read(value, Of(field, object), ctx);
    }
    static void Remap(const FieldInfo& field, void* object, const CopyMap& map) {
        FieldCodec<F>::Remap(Of(field, object), map);
    }
    static void Add(std::vector<FieldInfo>& fields, std::string name, F Owner::*member) {
        static_assert(sizeof member <= sizeof FieldInfo::member && std::is_trivially_copyable_v<F Owner::*>);
        void (*remap)(const FieldInfo&, void*, const CopyMap&) = nullptr;
        if constexpr (RemapsReferences<F>) remap = &Remap;
        AddField(fields, std::move(name), FieldCodec<F>::TypeName(), &Read, remap, &member, sizeof member);
    }
};
}  // namespace detail

// Reads a JSON object into a record or component through its field table: unknown keys and
// bad values are errors naming the field.
bool ReadFields(const std::vector<FieldInfo>& fields, void* object, const nlohmann::json& value, FieldContext& ctx,
                std::initializer_list<std::string_view> reservedKeys = {});

template <class T>
class RecordBuilder {
public:
    explicit RecordBuilder(std::vector<FieldInfo>& fields) : fields(fields) {}
    template <class F>
    RecordBuilder& Field(std::string name, F T::*member) {
        detail::MemberField<T, F, false>::Add(fields, std::move(name), member);
        return *this;
    }

private:
    std::vector<FieldInfo>& fields;
};

template <DescribedRecord T>
struct FieldCodec<T> {
    static std::string_view TypeName() { return "record"; }
    static const std::vector<FieldInfo>& Fields() {
        static const std::vector<FieldInfo> fields = [] {
            std::vector<FieldInfo> f;
            RecordBuilder<T> b(f);
            T::Describe(b);
            return f;
        }();
        return fields;
    }
    static bool Read(const nlohmann::json& v, T& out, FieldContext& ctx) { return ReadFields(Fields(), &out, v, ctx); }
    static void Remap(T& value, const CopyMap& map) {
        for (auto& f : Fields())
            if (f.Remaps()) f.remap(&value, map);
    }
};

}  // namespace engine
