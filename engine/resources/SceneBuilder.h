#pragma once
// Builds object trees from scene and template files (JSON):
//
//   {"objects": [ {"name": "Canvas", "active": true,
//                  "rect": {"anchorMin": [0,0], "anchorMax": [1,1], "pivot": [0.5,0.5], "pos": [0,0], "size": [0,0]},
//                  "components": [ {"type": "Image", "enabled": true, "color": "#ffffff"} ],
//                  "children": [ ... ] } ]}
//
// A template file holds exactly one object. References in fields and bindings are object paths
// from the roots of the same file. Every problem is collected with the file, the object path and
// the field it concerns; a tree with any error is not used.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

struct LoadError {
    std::string file;
    std::string objectPath;
    std::string field;
    std::string message;
    std::string ToString() const;
};

// A checker run on the built tree (scene data rules of the game, such as its board).
using TreeCheck = std::function<void(const std::vector<std::unique_ptr<GameObject>>& roots,
                                     std::vector<LoadError>& errors)>;

class SceneBuilder {
public:
    SceneBuilder(const TypeRegistry& registry, std::string fileLabel);

    bool Build(const nlohmann::json& document, std::vector<std::unique_ptr<GameObject>>& roots);
    bool BuildFile(const std::filesystem::path& file, std::vector<std::unique_ptr<GameObject>>& roots);

    std::vector<LoadError> errors;

private:
    struct Pending {
        Component* component;
        const TypeInfo* type;
        const nlohmann::json* data;
        std::string objectPath;
    };
    std::unique_ptr<GameObject> BuildObject(const nlohmann::json& data, const std::string& parentPath);
    void Error(std::string objectPath, std::string field, std::string message);
    // Reads the keys given into `rect`; false (with the errors named) when the value is no object or a key is bad.
    bool ReadRect(const std::string& path, const std::string& key, const nlohmann::json& value, RectTransform& rect);

    const TypeRegistry& registry;
    std::string fileLabel;
    std::vector<Pending> pending;
};

// Parses a JSON file with a clear message (file, line, column) on failure.
bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error);
// The two halves of it: the file's text (refused past the size a scene may have), then the parse.
bool ReadSceneText(const std::filesystem::path& file, std::string& text, std::string& error);
bool ParseJsonText(const std::string& text, nlohmann::json& out, std::string& error);

}  // namespace engine
