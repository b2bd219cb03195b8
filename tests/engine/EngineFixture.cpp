/*
 * Runs an engine over the test assets and records what its components go through. Recorder's
 * callbacks and handlers pass through Note, which appends a line to the journal of the world's
 * RecordingBackend; tests read it with Take or Peek. TestWorld registers the types once, then
 * builds the engine in UseStore, which a test may call again to start afresh over another store
 * with the same registry, backend and log.
 */
#include "tests/engine/EngineFixture.h"

#include <stdexcept>

#include "engine/ui/BuiltinTypes.h"

namespace enginetest {

std::string Recorder::Name() const {
    return label.empty() ? gameObject().Name : label;
}

void Recorder::Note(const std::string& what, const std::string& detail) {
    // Without an engine there is no backend to reach, and a backend of another kind has no
    // journal: in both cases the line is dropped.
    if (!gameObject().GetEngine()) return;
    if (auto* backend = dynamic_cast<RecordingBackend*>(&engine().GetBackend()))
        backend->journal.push_back(what + " " + Name() + (detail.empty() ? "" : " " + detail));
}

void Recorder::Awake() {
    Note("Awake");
    if (onAwake) onAwake(*this);
}
void Recorder::OnEnable() {
    Note("OnEnable");
}
void Recorder::Start() {
    Note("Start");
    if (onStart) onStart(*this);
}
void Recorder::Update() {
    Note("Update");
    if (onUpdate) onUpdate(*this);
}
void Recorder::OnDisable() {
    Note("OnDisable");
}
void Recorder::OnDestroy() {
    Note("OnDestroy");
    if (onDestroy) onDestroy(*this);
}

void Recorder::Ping() {
    Note("Ping");
    if (onPing) onPing(*this);
}
void Recorder::SetFlag(bool value) {
    flag = value;
    Note("SetFlag", value ? "true" : "false");
}
void Recorder::SetCount(int value) {
    count = value;
    Note("SetCount", std::to_string(value));
}
void Recorder::SetRatio(float value) {
    ratio = value;
    // std::to_string writes six decimals, so 0.5 is journalled as "0.500000".
    Note("SetRatio", std::to_string(value));
}
void Recorder::SetWord(const std::string& value) {
    // Both throws come before the assignment and the note, so a failing call leaves `word` and the
    // journal as they were.
    if (value == "throw") throw std::runtime_error("asked to throw");
    if (value == "throw-other") throw 42;
    word = value;
    Note("SetWord", value);
}

void Recorder::Describe(engine::TypeBuilder<Recorder>& t) {
    t.Field("label", &Recorder::label)
        .Field("count", &Recorder::count)
        .Field("ratio", &Recorder::ratio)
        .Field("flag", &Recorder::flag)
        .Field("word", &Recorder::word)
        .Field("other", &Recorder::other)
        .Field("text", &Recorder::text)
        .Field("peer", &Recorder::peer);
    t.Handler("Ping", &Recorder::Ping)
        .Handler("SetFlag", &Recorder::SetFlag)
        .Handler("SetCount", &Recorder::SetCount)
        .Handler("SetRatio", &Recorder::SetRatio)
        .Handler("SetWord", &Recorder::SetWord);
}

void RegisterTestTypes(engine::TypeRegistry& registry) {
    engine::RegisterBuiltinTypes(registry);
    registry.Register<Recorder>("Recorder");
}

TestWorld::TestWorld(double step) : backend(engine::Vec2{540, 960}, step) {
    log.echoToStderr = false;
    RegisterTestTypes(registry);
    UseStore(prefs);
}

void TestWorld::UseStore(engine::PreferenceStore& store) {
    // The old engine goes first; otherwise the assignment below would build the new one while the
    // old still held the shared backend.
    engine.reset();
    engine::EngineConfig config;
    config.assetsDir = TestAssets();
    config.buildList = TestBuildList();
    config.canvas = TestCanvas;
    engine = std::make_unique<engine::Engine>(backend, store, registry, config, log);
}

void TestWorld::Load(const std::string& scene) {
    if (!engine->LoadSceneNow(scene)) {
        std::string lines;
        // These are all the lines logged so far, not just those of this load.
        for (auto& l : log.AllLines()) lines += "\n  " + l.text;
        ADD_FAILURE() << "scene '" << scene << "' did not load:" << lines;
    }
}

void TestWorld::Frames(int count) {
    for (int i = 0; i < count; ++i) engine->RunFrame();
}

engine::GameObject& TestWorld::Object(const std::string& path) {
    if (auto* found = engine->FindPath(path)) return *found;
    ADD_FAILURE() << "no object at '" << path << "'";
    // Static, so the reference stays valid after the return; ADD_FAILURE doesn't stop the test,
    // and later misses share this object.
    static engine::GameObject dummy("missing");
    return dummy;
}

std::vector<std::string> TestWorld::Take() {
    auto out = std::move(backend.journal);
    // A moved-from vector has unspecified contents, so it is cleared to start the next Take empty.
    backend.journal.clear();
    return out;
}

std::vector<std::string> TestWorld::Peek(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& line : backend.journal)
        if (line.starts_with(prefix)) out.push_back(line);
    return out;
}

bool TestWorld::LoggedError(const std::string& text) const {
    for (auto& l : log.AllLines())
        if (l.level == engine::LogLevel::Error && l.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace enginetest
