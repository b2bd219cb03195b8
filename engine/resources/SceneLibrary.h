#pragma once
// Scene files kept parsed, and the objects built from them, for the next load. An engine keeps a
// library of its own unless it is handed one: engines made one after another on the same type
// registry (a fuzzer's, a test's) share one and parse each scene once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/resources/DocumentCache.h"

namespace engine {

class TypeRegistry;

struct SceneLibrary {
    static constexpr size_t Kept = 2;
    DocumentCache documents{Kept};
    // The objects of each kept document as built from it, never live: a later load of the same
    // document copies them instead of building them again (copying is several times quicker).
    struct Prototype {
        std::filesystem::path file;
        std::uint64_t version;
        std::vector<std::unique_ptr<GameObject>> roots;
    };
    std::vector<Prototype> prototypes;
    // The registry the prototypes were built with; another one can't copy them.
    const TypeRegistry* registry = nullptr;
};

}  // namespace engine
