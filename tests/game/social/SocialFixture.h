#pragma once
// The shipped scenes with every platform service replaced by its test double, attached before
// the scene loads so that the first frame's checks already meet them.
#include "platform/testing/FakeServices.h"
#include "platform/testing/FakeSocialServices.h"
#include "tests/game/GameFixture.h"

namespace gametest {

class SocialFixture : public GameFixture {
protected:
    platform::FakeServices fakes;
    platform::FakeSocialServices social;

    SocialFixture() { social.FillInto(fakes.services); }
    ~SocialFixture() override {
        // Scene objects go before the doubles they may still call.
        driver.reset();
        engine.reset();
    }

    void StartWithServices(const std::string& scene) {
        engine::EngineConfig config;
        config.buildList = game::SceneList();
        config.canvas = game::Canvas();
        config.assetsDir = KARVO_ASSETS_DIR;
        config.seed = 7;
        engine = std::make_unique<engine::Engine>(backend, prefs, registry, config, log);
        platform::Attach(*engine, fakes.services);
        driver = std::make_unique<engine::Driver>(*engine);
        game::AddGameDriverCommands(*driver);
        ASSERT_TRUE(engine->LoadSceneNow(scene)) << Errors();
        engine->RunFrame();
    }

    // A component of a registered type for a tree made in code.
    template <class T>
    T& AddTo(engine::GameObject& object, const char* typeName) {
        return static_cast<T&>(object.AddComponent(registry.Create(*registry.Find(typeName))));
    }
    // Copies a tree made in code into the running scene, where its components come alive.
    engine::GameObject& Place(const engine::GameObject& tree, engine::GameObject* parent = nullptr) {
        return engine->Instantiate(tree, parent);
    }

    bool Active(const std::string& path) { return Drive("active " + path)["active"].get<bool>(); }
    std::string Text(const std::string& path) { return Drive("text " + path)["text"].get<std::string>(); }
    std::vector<std::string> Shown() { return Drive("messages")["messages"].get<std::vector<std::string>>(); }
    bool Logged(const std::string& text) const { return log.Contains(text); }
    int CountLogged(const std::string& text) const {
        int n = 0;
        for (auto& l : log.AllLines()) n += l.text == text ? 1 : 0;
        return n;
    }
    std::string StoredString(const std::string& key) const { return prefs.GetString(key, "<absent>"); }
};

}  // namespace gametest
