#pragma once
// What a control does when used: an ordered list of calls that scene data binds to it. A call is
// either a handler of a component ("GameManager.PauseGame") on an object, or one of the engine's own
// object operations: "show", "hide", or "SetActive" with a bool.
//
//   "onClick": [ {"object": "Canvas/Settings", "call": "show"},
//                {"object": "Game", "call": "GameManager.PauseGame"} ]
//
// A binding with no "arg" passes the control's own value (a toggle's state, a drop-down's index)
// to a handler that takes one.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Log;

struct Binding {
    enum class Op { Handler, Show, Hide, SetActive };
    std::string objectPath;
    std::string call;
    Op op = Op::Handler;
    GameObject* target = nullptr;
    Component* component = nullptr;
    const HandlerInfo* handler = nullptr;
    bool hasStaticArg = false;
    HandlerArg staticArg;
};

// Resolves one binding against the tree being loaded; `dynamicKind` is the value the control passes.
bool ReadBinding(const nlohmann::json& v, Binding& out, ArgKind dynamicKind, FieldContext& ctx);
// Runs the calls in order; a handler that throws is logged and the rest still run.
void InvokeBindings(const std::vector<Binding>& bindings, const HandlerArg& dynamicValue, Log* log);

template <ArgKind Dynamic>
struct ControlEvent {
    std::vector<Binding> bindings;
};
using ClickEvent = ControlEvent<ArgKind::None>;
using BoolEvent = ControlEvent<ArgKind::Bool>;
using IntEvent = ControlEvent<ArgKind::Int>;

template <ArgKind Dynamic>
struct FieldCodec<ControlEvent<Dynamic>> {
    static std::string_view TypeName() { return "list of bindings"; }
    static bool Read(const nlohmann::json& v, ControlEvent<Dynamic>& out, FieldContext& ctx) {
        if (!v.is_array()) {
            ctx.error = "expected an array of bindings";
            return false;
        }
        std::vector<Binding> list(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            if (!ReadBinding(v[i], list[i], Dynamic, ctx)) {
                ctx.error = "binding [" + std::to_string(i) + "]: " + ctx.error;
                return false;
            }
        out.bindings = std::move(list);
        return true;
    }
    static void Remap(ControlEvent<Dynamic>& event, const CopyMap& map) {
        for (auto& b : event.bindings) {
            b.target = map.Object(b.target);
            b.component = map.ComponentOf(b.component);
        }
    }
};

}  // namespace engine
