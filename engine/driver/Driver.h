#pragma once
// The automation driver: one command per line in, exactly one line of JSON out, either
// {"ok":true,...} or {"ok":false,"error":"..."}. Bots and scripts rely on the commands and the
// answers' keys: add commands, never change or drop one. The game adds its own with AddCommand.
#include <functional>
#include <iosfwd>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/Engine.h"

namespace engine {

struct Answer {
    bool ok = true;
    nlohmann::json data = nlohmann::json::object();
    std::string error;
    // Members already written as JSON (`"key":value`, comma-separated) that follow data's: for
    // answers as large as the whole scene, which a tree of JSON values would take long to build.
    std::string written;

    static Answer Ok(nlohmann::json data = nlohmann::json::object()) { return {true, std::move(data), {}}; }
    static Answer Fail(std::string message) { return {false, nlohmann::json::object(), std::move(message)}; }
    std::string ToLine() const;
};

// Splits a command line into words; "double quotes" keep spaces, \" and \\ escape inside them.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error);

class Driver {
public:
    using Args = std::vector<std::string>;
    using Command = std::function<Answer(Driver&, const Args&)>;

    explicit Driver(Engine& engine);

    void AddCommand(std::string name, std::string usage, Command command);
    Answer Execute(std::string_view line);
    // Reads until end of input or "quit"; returns the process exit status.
    int Run(std::istream& in, std::ostream& out);
    bool Quit() const { return quit; }

    Engine& GetEngine() { return engine; }
    // Runs one frame as the game would; its clock advances by no more than `longestStep`.
    void Frame(double longestStep = std::numeric_limits<double>::infinity()) { engine.RunFrame(longestStep); }
    Answer FrameAnswer() const;

    static bool ParseInt(std::string_view text, long long low, long long high, long long& out);
    static bool ParseNumber(std::string_view text, double low, double high, double& out);

private:
    void AddEngineCommands();

    struct Entry {
        std::string usage;
        Command command;
    };
    Engine& engine;
    std::map<std::string, Entry, std::less<>> commands;
    bool quit = false;
};

}  // namespace engine
