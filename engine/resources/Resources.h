#pragma once
// The app's shipped resources under <assets>/Resources: text files ("Languages/en" is
// Languages/en.txt) and object templates ("Message" is Message.json). A missing resource is a
// result (nullopt, nullptr), not an error. Templates are loaded once and kept for the run.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

namespace engine {

class Log;
class TypeRegistry;

class Resources {
public:
    Resources(std::filesystem::path assetsDir, Log& log, const TypeRegistry& registry);
    ~Resources();

    std::optional<std::string> LoadText(std::string_view path);
    GameObject* LoadTemplate(std::string_view path);

    const std::filesystem::path& AssetsDir() const { return assetsDir; }
    std::filesystem::path ScenesDir() const { return assetsDir / "scenes"; }
    std::filesystem::path SoundFile(std::string_view clip) const;

private:
    std::filesystem::path assetsDir;
    Log& log;
    const TypeRegistry& registry;
    std::map<std::string, std::unique_ptr<GameObject>, std::less<>> templates;
};

}  // namespace engine
