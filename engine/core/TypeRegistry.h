#pragma once
// Component types by name, with the fields scene data fills and the handlers controls call.
// A component type describes itself in one short block:
//
//   void GameManager::Describe(engine::TypeBuilder<GameManager>& t) {
//       t.Field("delay", &GameManager::delay);
//       t.Field("GameOverPanel", &GameManager::GameOverPanel);
//       t.Handler("PauseGame", &GameManager::PauseGame);
//   }
//   registry.Register<GameManager>("GameManager");
//
// Plain records (arrays of them in scene data) describe themselves the same way with
// `static void Describe(engine::RecordBuilder<T>&)`.
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"

namespace engine {

using HandlerArg = std::variant<std::monostate, bool, int, float, std::string>;
enum class ArgKind { None, Bool, Int, Float, String };
const char* ArgKindName(ArgKind kind);
// Reads a handler argument of the given kind from scene data or from text (the driver).
bool ArgFromJson(ArgKind kind, const nlohmann::json& value, HandlerArg& out);
bool ArgFromText(ArgKind kind, std::string_view text, HandlerArg& out);

// A handler controls call by name: a plain function of the method's type and owner, given the
// method itself as bytes (as a field's reader is given its member).
struct HandlerInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    void (*invoke)(const HandlerInfo& handler, Component& c, const HandlerArg& arg) = nullptr;
    // The pointer to the method, copied in bytes.
    alignas(std::max_align_t) unsigned char method[32] = {};

    void call(Component& c, const HandlerArg& a) const { invoke(*this, c, a); }
};

// Plain functions, not closures: each std::function's own copying and destroying functions would
// run as the types are registered, and a browser compiles every function the first time it runs.
struct TypeInfo {
    std::string name;
    std::unique_ptr<Component> (*create)() = nullptr;
    std::unique_ptr<Component> (*clone)(const Component&) = nullptr;
    // Sets a component of this type to the values of another, all of them (lifecycle flags and
    // owner included): how a restore point sets its scene back. Null for a type that can't be
    // assigned.
    void (*assign)(Component& to, const Component& from) = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;
    // Tells whether a component is of this type or one derived from it.
    bool (*isInstance)(const Component&) = nullptr;
    std::type_index cppType = typeid(void);

    const FieldInfo* FindField(std::string_view fieldName) const;
    const HandlerInfo* FindHandler(std::string_view handlerName) const;
};

namespace detail {
template <class M>
struct MethodArg;
template <class C>
struct MethodArg<void (C::*)()> {
    static constexpr ArgKind kind = ArgKind::None;
};
template <class C>
struct MethodArg<void (C::*)(bool)> {
    static constexpr ArgKind kind = ArgKind::Bool;
};
template <class C>
struct MethodArg<void (C::*)(int)> {
    static constexpr ArgKind kind = ArgKind::Int;
};
template <class C>
struct MethodArg<void (C::*)(float)> {
    static constexpr ArgKind kind = ArgKind::Float;
};
template <class C>
struct MethodArg<void (C::*)(std::string)> {
    static constexpr ArgKind kind = ArgKind::String;
};
template <class C>
struct MethodArg<void (C::*)(const std::string&)> {
    static constexpr ArgKind kind = ArgKind::String;
};

// Out of line, as fields are added (FieldCodec.h).
[[gnu::noinline]] void AddHandler(std::vector<HandlerInfo>& handlers, std::string name, ArgKind arg,
                                  void (*invoke)(const HandlerInfo&, Component&, const HandlerArg&), const void* method,
                                  size_t size);
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info(info) {}

    template <class F>
    TypeBuilder& Field(std::string name, F T::*member) {
        detail::MemberField<T, F, true>::Add(info.fields, std::move(name), member);
        return *this;
    }

    template <class M>
    TypeBuilder& Handler(std::string name, M method) {
        static_assert(sizeof method <= sizeof HandlerInfo::method && std::is_trivially_copyable_v<M>);
        detail::AddHandler(info.handlers, std::move(name), detail::MethodArg<M>::kind, &Invoke<M>, &method, sizeof method);
        return *this;
    }

    // Takes over the fields and handlers of a registered base type.
    template <class Base>
    TypeBuilder& Inherit() {
        static_assert(std::is_base_of_v<Base, T>);
        TypeInfo base;
        TypeBuilder<Base> baseBuilder(base);
        Base::Describe(baseBuilder);
        // Field readers take the component as a Component*, so the base's readers serve as they are.
        for (auto& f : base.fields) info.fields.push_back(f);
        for (auto& h : base.handlers) info.handlers.push_back(h);
        return *this;
    }

private:
    template <class M>
    static void Invoke(const HandlerInfo& handler, Component& c, const HandlerArg& arg) {
        constexpr ArgKind kind = detail::MethodArg<M>::kind;
        M method;
        std::memcpy(&method, handler.method, sizeof method);
        auto& self = static_cast<T&>(c);
        if constexpr (kind == ArgKind::None) (self.*method)();
        else if constexpr (kind == ArgKind::Bool) (self.*method)(std::get<bool>(arg));
        else if constexpr (kind == ArgKind::Int) (self.*method)(std::get<int>(arg));
        else if constexpr (kind == ArgKind::Float) (self.*method)(std::get<float>(arg));
        else (self.*method)(std::get<std::string>(arg));
    }

    TypeInfo& info;
};

class TypeRegistry {
public:
    TypeRegistry() = default;
    // Its lookup table points into its own map.
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    template <class T>
    const TypeInfo& Register(std::string name) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        info->clone = [](const Component& c) { return std::unique_ptr<Component>(std::make_unique<T>(static_cast<const T&>(c))); };
        if constexpr (std::is_copy_assignable_v<T>)
            info->assign = [](Component& to, const Component& from) { static_cast<T&>(to) = static_cast<const T&>(from); };
        info->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        info->cppType = typeid(T);
        TypeBuilder<T> builder(*info);
        T::Describe(builder);
        auto [it, added] = types.insert_or_assign(std::move(name), std::move(info));
        byName[it->first] = it->second.get();
        return *it->second;
    }

    const TypeInfo* Find(std::string_view name) const;
    // Makes a component of a registered type, with its type name set.
    std::unique_ptr<Component> Create(const TypeInfo& type) const;
    // A copy of a component's scene values, not yet attached to any object.
    std::unique_ptr<Component> Clone(const Component& original) const;
    std::vector<std::string> Names() const;
    // The registered name of a component's exact type, or empty.
    std::string NameOf(const Component& component) const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types;
    // The same, for the lookups every copied component makes (keys point into `types`).
    std::unordered_map<std::string_view, const TypeInfo*> byName;
};

}  // namespace engine
