/*
 * Builds scene and template files only to collect what is wrong with them; the objects are dropped
 * when each check ends. CheckFile handles one file with a SceneBuilder of its own and adds that
 * builder's errors to the caller's list, so one bad file doesn't stop the rest. An empty result
 * means no problem was reported.
 */
#include "engine/resources/AssetCheck.h"

#include <algorithm>
#include <system_error>

namespace engine {

namespace {
void CheckFile(const std::filesystem::path& file, const TypeRegistry& registry, const std::vector<TreeCheck>& checks,
               bool isTemplate, std::vector<LoadError>& out) {
    SceneBuilder builder(registry, file.string());
    std::vector<std::unique_ptr<GameObject>> roots;
    // The tree checks see only files that built without an error: otherwise BuildFile returns
    // false and leaves roots empty. The build errors are still copied out below.
    if (builder.BuildFile(file, roots)) {
        if (isTemplate && roots.size() != 1) builder.errors.push_back({file.string(), "", "", "a template holds exactly one object"});
        for (auto& check : checks) check(roots, builder.errors);
        for (auto& e : builder.errors)
            if (e.file.empty()) e.file = file.string();
    }
    out.insert(out.end(), builder.errors.begin(), builder.errors.end());
}
}  // namespace

std::vector<LoadError> CheckSceneFile(const std::filesystem::path& file, const TypeRegistry& registry,
                                      const std::vector<TreeCheck>& checks) {
    std::vector<LoadError> errors;
    CheckFile(file, registry, checks, false, errors);
    return errors;
}

std::vector<LoadError> CheckAssets(const std::filesystem::path& assetsDir, const TypeRegistry& registry,
                                   const std::vector<std::string>& buildList, const std::vector<TreeCheck>& checks) {
    std::vector<LoadError> errors;
    for (auto& name : buildList) {
        auto file = assetsDir / "scenes" / (name + ".json");
        if (!std::filesystem::exists(file)) errors.push_back({file.string(), "", "", "scene '" + name + "' of the build list is missing"});
        else CheckFile(file, registry, checks, false, errors);
    }
    std::error_code ec;
    std::vector<std::filesystem::path> templates;
    for (auto it = std::filesystem::recursive_directory_iterator(assetsDir / "Resources", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".json") templates.push_back(it->path());
    // Directory order is unspecified; sorting keeps the reports in the same order from run to run.
    std::sort(templates.begin(), templates.end());
    for (auto& t : templates) CheckFile(t, registry, {}, true, errors);
    return errors;
}

}  // namespace engine
