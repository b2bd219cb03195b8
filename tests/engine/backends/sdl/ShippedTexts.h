/*
 * Walks the JSON tree of every scene file and, at each object with a components array, pairs a
 * dropdown's options with the language codes of a component beside it, by position. The pairs from
 * all scenes go into one list, option text first and code second, with repeats kept.
 */
#pragma once
// What the shipped scenes hold beside the language files: each language chooser's option with the
// code of the language it names (drawn as that language's text).
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

inline std::vector<std::pair<std::string, std::string>> ShippedChooserNames(const std::filesystem::path& scenes) {
    std::vector<std::pair<std::string, std::string>> names;
    for (auto& entry : std::filesystem::directory_iterator(scenes)) {
        std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& j) {
            if (j.is_object() && j.contains("components") && j["components"].is_array()) {
                // Fresh for each object, so codes and options are paired only within one object.
                // Where either is missing its json stays null, whose size is 0, and no pair is
                // added.
                nlohmann::json langs, options;
                for (auto& c : j["components"]) {
                    const std::string type = c.value("type", "");
                    if (type.ends_with("LangDropDown")) langs = c.value("myLangs", nlohmann::json::array());
                    if (type == "Dropdown" || type == "RichDropdown") options = c.value("options", nlohmann::json::array());
                }
                // Stops at the shorter list: 3 codes beside 2 options give 2 pairs.
                for (size_t i = 0; i < std::min(langs.size(), options.size()); ++i)
                    names.emplace_back(options[i].get<std::string>(), langs[i].get<std::string>());
            }
            if (j.is_array() || j.is_object())
                for (auto& child : j) visit(child);
        };
        std::ifstream in(entry.path(), std::ios::binary);
        visit(nlohmann::json::parse(in));
    }
    return names;
}

}  // namespace engine
