#pragma once
// A whole engine over the test assets (tests/data/engine), with a test-only component that writes
// what happens to it into a journal. The journal lives in the fixture's backend, which the
// component reaches through Component::engine(), so there is no global state between tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/ui/Label.h"

namespace enginetest {

using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::Routine;

inline std::filesystem::path TestAssets() {
    return std::filesystem::path(KARVO_TEST_DATA_DIR) / "engine";
}
inline std::string TestScene(const std::string& name) {
    return (TestAssets() / "scenes" / (name + ".json")).string();
}

// The headless backend, writing "Draw" and "Present" into the journal when asked to.
class RecordingBackend : public engine::HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    void Draw(const engine::DrawList& list) override {
        if (recordDrawing) journal.push_back("Draw");
        HeadlessBackend::Draw(list);
    }
    void Present() override {
        if (recordDrawing) journal.push_back("Present");
        HeadlessBackend::Present();
    }
    double BeginFrame(engine::Input& input, bool busy, double nextDueIn) override {
        lastBusy = busy;
        lastNextDueIn = nextDueIn;
        return HeadlessBackend::BeginFrame(input, busy, nextDueIn);
    }
    // Stands for a window that waits for input while the engine isn't busy.
    bool SleepsWhenIdle() const override { return sleeps; }

    std::vector<std::string> journal;
    // What the engine told the last frame: whether it must come at once, and when something is due.
    bool lastBusy = false;
    double lastNextDueIn = 0;
    bool recordDrawing = false;
    bool sleeps = false;
};

// Journals "Awake X", "OnEnable X", "Start X", "Update X", "OnDisable X", "OnDestroy X" and its
// handlers' calls ("SetCount X 7"); X is `label`, or the object's name when that is empty.
class Recorder : public engine::Component {
public:
    std::string label;
    int count = 0;
    float ratio = 0;
    bool flag = false;
    std::string word;
    engine::GameObject* other = nullptr;
    engine::Label* text = nullptr;
    Recorder* peer = nullptr;

    // Run after the journal line of the same call.
    std::function<void(Recorder&)> onAwake, onStart, onUpdate, onDestroy, onPing;

    std::string Name() const;
    // Journals "what X detail".
    void Note(const std::string& what, const std::string& detail = "");

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Ping();
    void SetFlag(bool value);
    void SetCount(int value);
    void SetRatio(float value);
    // "throw" throws a std::exception, "throw-other" something else.
    void SetWord(const std::string& value);

    static void Describe(engine::TypeBuilder<Recorder>& t);
};

// Cases of parameterised tests print as their name.
template <class Case>
    requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Registers the engine's types and Recorder.
void RegisterTestTypes(engine::TypeRegistry& registry);

// Scenes of the test build list, in order; "Missing" has no file.
inline const std::vector<std::string>& TestBuildList() {
    static const std::vector<std::string> list{"Lifecycle", "Second", "Controls", "Layout", "Missing"};
    return list;
}
// The canvas the test scenes are laid out in.
inline constexpr engine::Vec2 TestCanvas{1080, 1920};

struct TestWorld {
    explicit TestWorld(double step = 1.0 / 60.0);

    // A new engine over another store, which must outlive the world.
    void UseStore(engine::PreferenceStore& store);

    // Loads a scene of the build list or a .json path at once; fails the test if it can't.
    void Load(const std::string& scene);
    void Frames(int count);
    // The object at a path of the running game; fails the test (and returns a dummy) when missing.
    engine::GameObject& Object(const std::string& path);
    template <class T>
    T& Get(const std::string& path) {
        T* found = Object(path).GetComponent<T>();
        if (!found) {
            ADD_FAILURE() << "object '" << path << "' has no component of the asked type";
            static T dummy;
            return dummy;
        }
        return *found;
    }
    // Journal lines since the last call.
    std::vector<std::string> Take();
    // Journal lines since the last Take that start with `prefix` ("Update " etc.).
    std::vector<std::string> Peek(const std::string& prefix) const;
    // Whether the log has an error line containing `text`.
    bool LoggedError(const std::string& text) const;

    engine::TypeRegistry registry;
    engine::MemoryPreferenceStore prefs;
    engine::Log log;
    RecordingBackend backend;
    std::unique_ptr<engine::Engine> engine;
};

}  // namespace enginetest
