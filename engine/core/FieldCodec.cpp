/*
 * Checks JSON values against the C++ type they are headed for and stores them, reporting a
 * mismatch as false plus a text in ctx.error. ReadFields walks a JSON object, finds the table
 * entry for a key and calls its reader, which leads to one of the codecs. AddField builds those
 * entries, so a type's table is filled before ReadFields uses it.
 */
#include "engine/core/FieldCodec.h"

#include <cmath>
#include <limits>

namespace engine {

bool FieldCodec<int>::Read(const nlohmann::json& v, int& out, FieldContext& ctx) {
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        // The range test comes before the cast: 2147483648 ends in the error below instead of
        // wrapping to a negative int.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
            out = static_cast<int>(n);
            return true;
        }
    } else if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<int>::max()) {
        out = static_cast<int>(v.get<std::uint64_t>());
        return true;
    }
    ctx.error = "expected a 32-bit integer, got " + v.dump();
    return false;
}

bool FieldCodec<float>::Read(const nlohmann::json& v, float& out, FieldContext& ctx) {
    if (v.is_number() && std::isfinite(v.get<double>())) {
        out = v.get<float>();
        return true;
    }
    ctx.error = "expected a number, got " + v.dump();
    return false;
}

bool FieldCodec<bool>::Read(const nlohmann::json& v, bool& out, FieldContext& ctx) {
    if (v.is_boolean()) {
        out = v.get<bool>();
        return true;
    }
    ctx.error = "expected true or false, got " + v.dump();
    return false;
}

bool FieldCodec<std::string>::Read(const nlohmann::json& v, std::string& out, FieldContext& ctx) {
    if (v.is_string()) {
        out = v.get<std::string>();
        return true;
    }
    ctx.error = "expected a string, got " + v.dump();
    return false;
}

bool FieldCodec<Color>::Read(const nlohmann::json& v, Color& out, FieldContext& ctx) {
    if (v.is_string()) {
        if (auto c = Color::FromHex(v.get<std::string>())) {
            out = *c;
            return true;
        }
    }
    ctx.error = "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + v.dump();
    return false;
}

bool FieldCodec<Vec2>::Read(const nlohmann::json& v, Vec2& out, FieldContext& ctx) {
    // The size test must precede v[0] and v[1], since indexing a const array past its end is
    // undefined.
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        out = {v[0].get<float>(), v[1].get<float>()};
        return true;
    }
    ctx.error = "expected [x, y], got " + v.dump();
    return false;
}

bool FieldCodec<GameObject*>::Read(const nlohmann::json& v, GameObject*& out, FieldContext& ctx) {
    // Null succeeds and clears the reference, so callers tell it from failure by the return value,
    // not by out.
    if (v.is_null()) {
        out = nullptr;
        return true;
    }
    if (!v.is_string()) {
        ctx.error = "expected an object path or null, got " + v.dump();
        return false;
    }
    // A failed lookup still writes out, leaving it null; with no findObject set, any path fails.
    out = ctx.findObject ? ctx.findObject(v.get<std::string>()) : nullptr;
    if (!out) {
        ctx.error = "no object at path '" + v.get<std::string>() + "'";
        return false;
    }
    return true;
}

// Stops at the first error, so fields read before it keep their new values; fields the JSON leaves
// out are not touched.
bool ReadFields(const std::vector<FieldInfo>& fields, void* object, const nlohmann::json& value, FieldContext& ctx,
                std::initializer_list<std::string_view> reservedKeys) {
    if (!value.is_object()) {
        ctx.error = "expected an object of fields, got " + value.dump();
        return false;
    }
    for (auto& [key, v] : value.items()) {
        bool reserved = false;
        for (auto r : reservedKeys) reserved = reserved || key == r;
        if (reserved) continue;
        const FieldInfo* field = nullptr;
        for (auto& f : fields)
            if (f.name == key) field = &f;
        if (!field) {
            ctx.error = "unknown field '" + key + "'";
            return false;
        }
        if (!field->read(object, v, ctx)) {
            // Wraps the inner message, so nesting reads from the outside in: field 'sizes'
            // (array): [2]: expected a 32-bit integer, got true.
            ctx.error = "field '" + key + "' (" + field->typeName + "): " + ctx.error;
            return false;
        }
    }
    return true;
}

namespace detail {
void AddField(std::vector<FieldInfo>& fields, std::string name, std::string_view typeName,
              bool (*read)(const FieldInfo&, void*, const nlohmann::json&, FieldContext&),
              void (*remap)(const FieldInfo&, void*, const CopyMap&), const void* member, size_t size) {
    FieldInfo& f = fields.emplace_back();
    f.name = std::move(name);
    f.typeName = std::string(typeName);
    f.readMember = read;
    f.remapMember = remap;
    // MemberField::Add asserts that size fits f.member, and MemberField::Of copies the same bytes
    // back into a member pointer.
    std::memcpy(f.member, member, size);
}
}  // namespace detail

}  // namespace engine
