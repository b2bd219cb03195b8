/*
 * Binding works in two stages. ReadBinding turns a JSON entry into pointers to the object,
 * component and handler and settles where the argument comes from; InvokeBindings later follows
 * those pointers without any lookup. The argument's kind is checked only in the first stage, so
 * the second relies on being given a value of the kind the binding was read for.
 */
#include "engine/core/Binding.h"

#include "engine/core/Log.h"

namespace engine {

// On false, ctx.error says why and out may be half filled, so the caller must discard it. Pass a
// fresh Binding: component is assigned only when a match is found, not cleared first.
bool ReadBinding(const nlohmann::json& v, Binding& out, ArgKind dynamicKind, FieldContext& ctx) {
    if (!v.is_object() || !v.contains("object") || !v.contains("call") || !v["object"].is_string() ||
        !v["call"].is_string()) {
        ctx.error = "expected {\"object\": PATH, \"call\": \"Type.Handler\" | \"show\" | \"hide\" | \"SetActive\"}";
        return false;
    }
    for (auto& [key, _] : v.items())
        if (key != "object" && key != "call" && key != "arg") {
            ctx.error = "unknown key '" + key + "'";
            return false;
        }
    out.objectPath = v["object"].get<std::string>();
    out.call = v["call"].get<std::string>();
    out.target = ctx.findObject ? ctx.findObject(out.objectPath) : nullptr;
    if (!out.target) {
        ctx.error = "no object at path '" + out.objectPath + "'";
        return false;
    }
    const bool hasArg = v.contains("arg");
    ArgKind wanted = ArgKind::None;
    if (out.call == "show" || out.call == "hide") {
        out.op = out.call == "show" ? Binding::Op::Show : Binding::Op::Hide;
    } else if (out.call == "SetActive") {
        out.op = Binding::Op::SetActive;
        wanted = ArgKind::Bool;
    } else {
        auto dot = out.call.find('.');
        if (dot == std::string::npos) {
            ctx.error = "call '" + out.call + "' is neither Type.Handler nor show, hide or SetActive";
            return false;
        }
        // The split is at the first dot: "GameManager.PauseGame" gives type "GameManager" and
        // handler "PauseGame".
        auto typeName = out.call.substr(0, dot), handlerName = out.call.substr(dot + 1);
        const TypeInfo* type = ctx.registry ? ctx.registry->Find(typeName) : nullptr;
        if (!type) {
            ctx.error = "unknown component type '" + typeName + "'";
            return false;
        }
        // When several components of the object match the type, the first in the object's order is
        // bound.
        for (auto& c : out.target->Components())
            if (type->isInstance(*c)) {
                out.component = c.get();
                break;
            }
        if (!out.component) {
            ctx.error = "object '" + out.objectPath + "' has no " + typeName;
            return false;
        }
        out.handler = type->FindHandler(handlerName);
        if (!out.handler) {
            ctx.error = typeName + " has no handler '" + handlerName + "'";
            return false;
        }
        wanted = out.handler->arg;
    }
    if (hasArg) {
        if (!ArgFromJson(wanted, v["arg"], out.staticArg)) {
            ctx.error = "'" + out.call + "' takes " + std::string(ArgKindName(wanted)) + ", got " + v["arg"].dump();
            return false;
        }
        // A fixed argument wins over the control's own value, whatever kind that has.
        out.hasStaticArg = true;
    } else if (wanted != ArgKind::None && wanted != dynamicKind) {
        // A click passes no value, so "SetActive" without "arg" is refused for it but accepted for
        // a toggle, whose kind is Bool. A call that takes nothing fits every control.
        ctx.error = "'" + out.call + "' needs an argument (" + ArgKindName(wanted) + ") that this control doesn't pass";
        return false;
    }
    return true;
}

void InvokeBindings(const std::vector<Binding>& bindings, const HandlerArg& dynamicValue, Log* log) {
    for (auto& b : bindings) {
        const HandlerArg& arg = b.hasStaticArg ? b.staticArg : dynamicValue;
        try {
            switch (b.op) {
                case Binding::Op::Show: b.target->SetActive(true); break;
                case Binding::Op::Hide: b.target->SetActive(false); break;
                // std::get throws if the value isn't a bool; the catch below then logs it and the
                // loop goes on.
                case Binding::Op::SetActive: b.target->SetActive(std::get<bool>(arg)); break;
                case Binding::Op::Handler:
                    // The control may still pass a value here, such as a toggle's state; a handler
                    // without an argument gets an empty one instead.
                    if (b.handler->arg == ArgKind::None) b.handler->call(*b.component, std::monostate{});
                    else b.handler->call(*b.component, arg);
                    break;
            }
        } catch (const std::exception& e) {
            if (log) log->Error("binding '" + b.call + "' on '" + b.objectPath + "' failed: " + e.what());
        } catch (...) {
            if (log) log->Error("binding '" + b.call + "' on '" + b.objectPath + "' failed");
        }
    }
}

}  // namespace engine
