#pragma once
// The asset validator: builds every scene of the build list and every template under
// Resources/ without running them, and reports each problem with its file, object and field.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/SceneBuilder.h"

namespace engine {

std::vector<LoadError> CheckAssets(const std::filesystem::path& assetsDir, const TypeRegistry& registry,
                                   const std::vector<std::string>& buildList, const std::vector<TreeCheck>& checks);

// One scene file given by path (not from the build list), with the same checks.
std::vector<LoadError> CheckSceneFile(const std::filesystem::path& file, const TypeRegistry& registry,
                                      const std::vector<TreeCheck>& checks);

}  // namespace engine
