// The shipped clips: every sound the scenes name exists, in the format and at the levels the
// game's sound guide asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>
#include <vorbis/vorbisfile.h>

#include "game/sound/AudioManager.h"

namespace {

// The root of the shipped assets comes from a macro set by the build. Clips are looked up in its
// sounds directory and scene files in scenes.
const std::filesystem::path Assets(KARVO_ASSETS_DIR);

// One decoded clip. The samples are those of a single channel, so their count divided by the rate
// is the length: 44100 samples at 22050 Hz last 2 seconds. A default Clip has rate 0, and Seconds
// then gives 0 rather than dividing by it.
struct Clip {
    int channels = 0, rate = 0, bits = 0;
    std::vector<double> samples;  // -1 .. 1
    double Seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
    double Peak() const {
        double p = 0;
        for (double s : samples) p = std::max(p, std::abs(s));
        return p;
    }
};

// An Ogg Vorbis file decoded to its samples (of the first channel); an empty clip when it can't be
// read.
Clip ReadOgg(const std::filesystem::path& file) {
    Clip clip;
    OggVorbis_File vf;
    // A failed open leaves nothing to release, so returning without ov_clear is right here. After
    // a successful open the function must reach ov_clear, which also closes the file.
    if (ov_fopen(file.c_str(), &vf) != 0) return clip;
    if (const vorbis_info* info = ov_info(&vf, -1)) {
        clip.channels = info->channels;
        clip.rate = static_cast<int>(info->rate);
        // Vorbis stores no sample width of its own. This is the width that ov_read is asked for
        // below.
        clip.bits = 16;
        char buffer[8192];
        int section = 0;
        // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples. ov_read returns
        // the number of bytes written, 0 at the end and a negative value on an error, so either of
        // the last two ends the loop.
        for (long n; (n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;)
            for (long i = 0; i + 1 < n; i += 2 * clip.channels) {
                // Channels lie interleaved, so a step of 2 * channels bytes stays on the first
                // one: in stereo i runs 0, 4, 8. The copy avoids reading an int16 through a char
                // pointer, which need not be aligned for it.
                std::int16_t v;
                std::memcpy(&v, buffer + i, 2);
                // Maps -32768 to exactly -1 and 32767 to just under 1.
                clip.samples.push_back(v / 32768.0);
            }
    }
    ov_clear(&vf);
    return clip;
}

double Db(double amplitude) {
    // Full scale is 0 dB and half of it about -6 dB. The floor of 1e-9, which is -180 dB, keeps a
    // silent clip from giving minus infinity.
    return 20 * std::log10(std::max(amplitude, 1e-9));
}

// Every clip the scenes' sound records name, with whether it loops.
std::map<std::string, bool> SceneClips() {
    std::map<std::string, bool> clips;
    // A std::function, because the lambda has to call itself for the children, and a plain auto
    // lambda can't name itself in its own body.
    std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& o) {
        // Objects may lack components or children; the empty array as default makes both loops
        // skip them.
        for (auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "AudioManager")
                for (auto& s : c["sounds"]) clips[s["clip"].get<std::string>()] = s.value("loop", false);
        for (auto& child : o.value("children", nlohmann::json::array())) visit(child);
    };
    for (const char* scene : {"MainMenu", "MainScene"}) {
        std::ifstream in(Assets / "scenes" / (std::string(scene) + ".json"));
        // A missing or broken scene file makes parse throw, so the test fails instead of going on
        // with too few clips.
        const auto doc = nlohmann::json::parse(in);
        for (auto& o : doc["objects"]) visit(o);
    }
    return clips;
}

TEST(SoundAssets, EveryNamedClipShipsAsMono22kOggVorbis) {
    const auto clips = SceneClips();
    // The fixed list catches a sound that has dropped out of the scenes. The loop after it goes
    // over what the scenes really name, so a newly added clip is checked without touching this
    // list.
    const std::set<std::string> names{"theme", "main_menu_theme2", "swipe", "merge", "merge_high", "you_won", "game_over",
                                      "success_purchase"};
    for (auto& name : names) EXPECT_TRUE(clips.contains(name)) << name << " is in no scene";
    for (auto& [name, loop] : clips) {
        const auto file = Assets / "sounds" / (name + ".ogg");
        // This ends the test at once because file_size below throws for a file that doesn't exist.
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_FALSE(std::filesystem::exists(Assets / "sounds" / (name + ".wav"))) << name << ": the PCM ships no more";
        const Clip clip = ReadOgg(file);
        EXPECT_EQ(clip.channels, 1) << name;
        EXPECT_EQ(clip.rate, 22050) << name;
        EXPECT_EQ(clip.bits, 16) << name;
        EXPECT_FALSE(clip.samples.empty()) << name;
        EXPECT_LE(std::filesystem::file_size(file), 200'000u) << name;
        EXPECT_EQ(loop, game::IsMusicTrack(name)) << name << ": the music loops, effects don't";
    }
}

TEST(SoundAssets, EffectsAreShortSoftAndLouderThanTheMusic) {
    // Zero stands for "no effect measured yet". The effects have to be measured first, as the
    // music's limit in the second loop is derived from this value.
    double quietestEffect = 0;
    for (const char* name : {"swipe", "merge", "merge_high", "success_purchase", "you_won", "game_over"}) {
        const Clip clip = ReadOgg(Assets / "sounds" / (std::string(name) + ".ogg"));
        // ReadOgg reports a file it can't open as rate 0. The test stops here, before the code
        // below indexes the samples.
        ASSERT_GT(clip.rate, 0) << name;
        const bool fanfare = std::string(name) == "you_won" || std::string(name) == "game_over";
        EXPECT_LT(clip.Seconds(), fanfare ? 2.5 : 0.5) << name;
        // -3 dB is a peak of about 0.71; the tolerance allows roughly 0.67 to 0.75.
        EXPECT_NEAR(Db(clip.Peak()), -3, 0.5) << name;
        // A soft attack: the first millisecond stays well under the peak, and the clip ends in silence.
        double start = 0;
        // At 22050 Hz the integer division gives 22 samples for the millisecond.
        for (size_t i = 0; i < static_cast<size_t>(clip.rate / 1000); ++i) start = std::max(start, std::abs(clip.samples[i]));
        EXPECT_LT(start, 0.25 * clip.Peak()) << name;
        EXPECT_LT(std::abs(clip.samples.back()), 0.01) << name;
        quietestEffect = quietestEffect == 0 ? clip.Peak() : std::min(quietestEffect, clip.Peak());
    }
    for (const char* name : {"theme", "main_menu_theme2"}) {
        const Clip clip = ReadOgg(Assets / "sounds" / (std::string(name) + ".ogg"));
        ASSERT_GT(clip.rate, 0) << name;
        EXPECT_GE(clip.Seconds(), 20) << name;
        // 6 dB less is about half the amplitude: with the quietest effect at -3 dB, the music may
        // peak at -9 dB at most.
        EXPECT_LE(Db(clip.Peak()), Db(quietestEffect) - 6) << name;
        // A seamless loop: the step from the last sample to the first is no larger than the
        // steps inside the clip.
        double largestStep = 0;
        for (size_t i = 1; i < clip.samples.size(); ++i)
            largestStep = std::max(largestStep, std::abs(clip.samples[i] - clip.samples[i - 1]));
        EXPECT_LE(std::abs(clip.samples.front() - clip.samples.back()), largestStep) << name;
    }
}

}  // namespace
