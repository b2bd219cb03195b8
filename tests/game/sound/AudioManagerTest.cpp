// The sound manager on the shipped scenes and on a scene with a repeated name.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioSource.h"
#include "game/sound/AudioManager.h"
#include "tests/game/GameFixture.h"

namespace gametest {

namespace {
using Events = std::vector<std::string>;

// The tests watch the manager from outside: Take drains the engine's sound events, Playing looks
// at the sources themselves, and Logged searches the log. Manager() dereferences the static
// Instance, so a scene that holds an AudioManager has to be started before it is used.
class SoundFixture : public GameFixture {
protected:
    // Plays and stops since the last call, as "play x" and "stop x".
    Events Take() {
        Events out;
        for (auto& e : engine->TakeSoundEvents()) out.push_back((e.play ? "play " : "stop ") + e.clip);
        return out;
    }
    game::AudioManager& Manager() { return *game::AudioManager::Instance; }
    bool Playing(const std::string& name) {
        // A name may belong to several records, so one playing source is enough for a yes. A
        // record that has no source yet is passed over.
        for (auto& s : Manager().sounds)
            if (s.name == name && s.audioSource && s.audioSource->IsPlaying()) return true;
        return false;
    }
    bool Logged(const std::string& text) const { return log.Contains(text); }
};
}  // namespace

TEST_F(SoundFixture, TheSwitchesDecideWhatTheSceneStartsAndWhichEffectsPlay) {
    // An empty music or effects means that the key is not stored at all, which is a different case
    // from a stored 0 or 1.
    struct Case {
        std::optional<int> music, effects;
        Events atStart;
        Events onMerge;
        const char* logged;
    };
    const Case cases[] = {
        {1, 1, {"play theme"}, {"play merge"}, "canPlaySoundEffects = True"},
        {0, 1, {}, {"play merge"}, "canPlayMusic = False"},
        {1, 0, {"play theme"}, {}, "canPlaySoundEffects = False"},
        {std::nullopt, std::nullopt, {"play theme"}, {"play merge"}, "canPlayMusic = True"},
    };
    for (const auto& c : cases) {
        // The store outlives a round of the loop. Without this the last case would find the 1 and
        // 0 of the case before it and not test missing keys.
        prefs.DeleteAll();
        if (c.music) prefs.SetInt("CanPlayMusic", *c.music);
        if (c.effects) prefs.SetInt("CanPlaySoundEffects", *c.effects);
        StartScene("MainScene");
        EXPECT_EQ(Take(), c.atStart) << c.logged;
        Manager().PlaySound("merge");
        EXPECT_EQ(Take(), c.onMerge) << c.logged;
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
        // The fallback of -1 tells a missing key from a stored 0. In the last case nothing was
        // stored beforehand, yet 1 is expected here, so by now the manager must have written the
        // default itself.
        EXPECT_EQ(prefs.GetInt("CanPlayMusic", -1), c.music.value_or(1));
        EXPECT_EQ(prefs.GetInt("CanPlaySoundEffects", -1), c.effects.value_or(1));
    }
}

TEST_F(SoundFixture, TheMainMenuStartsItsOwnTrackAndSwitchesCountAtTheNextRequest) {
    StartScene("MainMenu");
    EXPECT_EQ(Take(), (Events{"play main_menu_theme2"}));
    EXPECT_TRUE(Playing("main_menu_theme2"));
    // The switch changes in storage after the manager has read it. No play event may follow
    // although the field still says true, which shows that PlaySound goes by the stored value.
    prefs.SetInt("CanPlaySoundEffects", 0);
    Manager().PlaySound("swipe");
    Manager().PlaySound("no_such_sound");
    EXPECT_EQ(Take(), Events{});
    EXPECT_TRUE(Manager().canPlaySoundEffects) << "the field mirrors the switch as read at the start";
}

TEST_F(SoundFixture, StoppingFirstRestartsASoundAndIsAlwaysLogged) {
    StartScene("MainScene");
    // Drops the event of the theme that started with the scene, so that the list checked below
    // holds nothing but this test's own calls.
    Take();
    Manager().PlaySound("merge");
    Manager().StopSound("merge");
    Manager().PlaySound("merge");
    // An unknown name gives no stop event but still leaves its line in the log.
    Manager().StopSound("not_a_sound");
    EXPECT_EQ(Take(), (Events{"play merge", "stop merge", "play merge"}));
    EXPECT_TRUE(Playing("merge"));
    EXPECT_TRUE(Logged("stop sound: merge"));
    EXPECT_TRUE(Logged("stop sound: not_a_sound"));
}

TEST_F(SoundFixture, EffectsOffStopsEverythingButTheGameTrack) {
    StartScene("MainScene");
    // MainScene starts "theme" by itself. The menu's track is added by hand to show that being
    // music does not spare a sound, as the game's own track is the exception.
    Manager().PlaySound("main_menu_theme2");
    Manager().PlaySound("swipe");
    ASSERT_TRUE(Playing("theme") && Playing("swipe") && Playing("main_menu_theme2"));
    // The count of saves is taken just before the call, so saves made during the scene's start
    // don't matter.
    const int saves = prefs.saves;
    Manager().StopSoundEffects(false);
    EXPECT_TRUE(Playing("theme"));
    EXPECT_FALSE(Playing("swipe"));
    EXPECT_FALSE(Playing("main_menu_theme2"));
    EXPECT_EQ(prefs.GetInt("CanPlaySoundEffects", -1), 0);
    EXPECT_FALSE(Manager().canPlaySoundEffects);
    EXPECT_TRUE(Logged("can play effects: False"));
    EXPECT_EQ(prefs.saves, saves) << "the switch reaches storage with a later save";
    Take();
    Manager().StopSoundEffects(true);
    EXPECT_EQ(Take(), Events{}) << "turning effects on starts nothing";
    Manager().PlaySound("swipe");
    EXPECT_EQ(Take(), Events{"play swipe"});
}

TEST_F(SoundFixture, EveryRecordOfANamePlaysOnItsOwnSource) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("karvo-sounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "Twice.json";
    std::ofstream(file) << R"({"objects": [{"name": "Sound", "components": [{"type": "AudioManager", "sounds": [
        {"name": "merge", "clip": "merge"}, {"name": "merge", "clip": "merge_high"}, {"name": "theme", "clip": "theme", "loop": true}]}]}]})";
    StartScene(file.string());
    // The checks below work on the scene already built, so the directory can go before one of them
    // can end the test early.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(Take(), Events{"play theme"}) << "a scene that is no scene 0 plays the game's track";
    auto& sounds = Manager().sounds;
    ASSERT_EQ(sounds.size(), 3u);
    // Two records share the name "merge" but have different clips. With a source of their own they
    // can sound together, as the two play events below require.
    EXPECT_NE(sounds[0].audioSource, sounds[1].audioSource);
    EXPECT_TRUE(sounds[2].audioSource->loop);
    EXPECT_FALSE(sounds[0].audioSource->loop);
    Manager().PlaySound("merge");
    EXPECT_EQ(Take(), (Events{"play merge", "play merge_high"}));
    EXPECT_EQ(Manager().gameObject().Components().size(), 4u) << "the manager and one source per record";
}

}  // namespace gametest
