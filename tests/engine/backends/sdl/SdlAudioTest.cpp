/*
 * Tests sound playback against a real mixer, with SDL's dummy driver, its disk driver or no
 * working driver in place of a sound card. The fixture fills a temporary folder with one good clip
 * and one broken one, and each test plays them by source number and asks what is playing, what was
 * logged and whether the device is paused. Two tests hold the device search open through a named
 * pipe, to see what becomes of clips asked for in the meantime. The driver is chosen through
 * environment variables shared by the whole process, so a test that changes them sets the dummy
 * driver again when done.
 */
#include "engine/backends/sdl/SdlAudio.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/engine/backends/sdl/SdlTestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A short sine beep, 16-bit mono PCM.
void WriteWav(const fs::path& file, double seconds) {
    const std::uint32_t rate = 22050;
    // The product is cut to whole samples: 0.15 s gives 22050 * 0.15 = 3307.5, so 3307 samples or
    // 6614 bytes of sound.
    const auto samples = static_cast<std::uint32_t>(rate * seconds);
    std::ofstream out(file, std::ios::binary);
    // The bytes go out in the machine's own order, which matches the format's little-endian fields
    // on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // This size counts all that follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data header, then the samples. For 6614 bytes of sound that is 6650.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is plain PCM, and the 1 after it is the channel count.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate))));
}

// A device whose search is held until Open(): SDL's disk driver writes the mixed sound into a
// named pipe, and opening a pipe for writing waits for its reader. What comes out is listened to.
// A search that blocked the caller is let go after a while, so such a fault fails instead of hanging.
class HeldDevice {
public:
    HeldDevice(const fs::path& dir, Log& log) : pipe(dir / "device") {
        made = ::mkfifo(pipe.c_str(), 0600) == 0;
        // The variables must be set before the audio object is made below, as its device search
        // reads them.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", pipe.c_str(), 1);
        // The thread starts in the constructor's body, when all the members are built, so it may
        // use those declared after it.
        reader = std::thread([this] { Listen(); });
        audio.emplace(dir, false, log);
    }
    // The order matters: the gate opens first so that a search stuck on the pipe can end, then the
    // audio object goes and closes its end, and only then is the reader joined.
    ~HeldDevice() {
        Open();
        audio.reset();
        // Lets the reader go if the device never opened.
        while (!listened) {
            // A non-blocking open for writing fails at once while nobody has the pipe open for
            // reading. Once it succeeds, closing it again gives the reader an end of file, so the
            // loop repeats until the reader says it is done.
            if (int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
            std::this_thread::sleep_for(1ms);
        }
        reader.join();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }
    void Open() {
        std::lock_guard lock(mutex);
        opened = true;
        openNow.notify_all();
    }
    bool Made() const { return made; }
    // What the device has written so far.
    long Bytes() const { return bytes; }
    // Counts nonzero bytes, so a device that writes pure silence adds to Bytes() but is not heard.
    bool Heard() const { return sounding > 0; }

    // Optional so that it can be built after the pipe and reader are ready, and destroyed before
    // the reader is joined.
    std::optional<SdlAudio> audio;

private:
    void Listen() {
        {
            std::unique_lock lock(mutex);
            // The predicate covers an Open() that came before the wait began. After 60 s the
            // reader goes on regardless, which frees a caller blocked on the pipe.
            openNow.wait_for(lock, 60s, [&] { return opened; });
        }
        // Opening for reading waits in turn for a writer, so the two ends release each other.
        if (const int fd = ::open(pipe.c_str(), O_RDONLY); fd >= 0) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
                bytes += n;
                // 16-bit silence is all zero bytes.
                for (ssize_t i = 0; i < n; ++i) sounding += buffer[i] != 0;
            }
            ::close(fd);
        }
        listened = true;
    }

    fs::path pipe;
    bool made = false;
    std::mutex mutex;
    std::condition_variable openNow;
    bool opened = false;
    std::thread reader;
    // Written by the reader thread and read by the test's thread without the mutex, hence atomic.
    std::atomic<long> bytes{0}, sounding{0};
    std::atomic<bool> listened{false};
};

class SdlAudioTest : public ::testing::Test {
protected:
    SdlAudioTest() {
        sdltest::UseNoDisplay();
        log.echoToStderr = false;
        std::string pattern = (fs::temp_directory_path() / "karvo-sounds-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        WriteWav(dir / "beep.wav", 0.15);
        std::ofstream(dir / "broken.wav") << "not a sound";
    }
    ~SdlAudioTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    int Errors(const std::string& about) const {
        int n = 0;
        for (auto& line : log.AllLines()) n += line.level == LogLevel::Error && line.text.find(about) != std::string::npos;
        return n;
    }
    // Sound plays in real time, so these waits stay real; each ends as soon as its condition holds,
    // and the bound only turns a fault into a failure, long enough for a loaded 2-core machine.
    static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    Log log;
    fs::path dir;
};

TEST_F(SdlAudioTest, ClipsPlayOnceOrLoopUntilStopped) {
    SdlAudio audio(dir, false, log);
    ASSERT_TRUE(audio.HasDevice());
    audio.Play(1, "beep", false, 1);
    audio.Play(2, "beep", true, 0.5f);
    EXPECT_TRUE(audio.IsPlaying(1));
    EXPECT_TRUE(audio.IsPlaying(2));
    EXPECT_TRUE(WaitUntil([&] { return !audio.IsPlaying(1); })) << "a single play ends with its clip";
    EXPECT_TRUE(audio.IsPlaying(2));
    audio.Stop(2);
    EXPECT_FALSE(audio.IsPlaying(2));
    // Stopping a source that never played must do no harm.
    audio.Stop(99);
    EXPECT_FALSE(audio.IsPlaying(99));
}

TEST_F(SdlAudioTest, EverySourceSoundsAtOnceAndFinishedChannelsAreReused) {
    SdlAudio audio(dir, false, log);
    ASSERT_TRUE(audio.HasDevice());
    const int first = audio.MixerChannels();
    // Four more loops than the mixer has channels at first, so it has to grow: with 8 channels,
    // sources 1 to 12 would play.
    for (int c = 1; c <= first + 4; ++c) audio.Play(c, "beep", true, 1);
    for (int c = 1; c <= first + 4; ++c) EXPECT_TRUE(audio.IsPlaying(c)) << c;
    EXPECT_GT(audio.MixerChannels(), first);

    // Restarting a source keeps the others going.
    audio.Play(3, "beep", false, 1);
    EXPECT_TRUE(audio.IsPlaying(4));
    for (int c = 1; c <= first + 4; ++c) audio.Stop(c);
    const int grown = audio.MixerChannels();
    // As many new loops as there are channels fill the mixer exactly. The count can stay the same
    // only if the stopped sources' channels are taken over.
    for (int c = 100; c < 100 + grown; ++c) audio.Play(c, "beep", true, 1);
    EXPECT_EQ(audio.MixerChannels(), grown);
    EXPECT_FALSE(audio.IsPlaying(1)) << "its mixer channel went to another source";
}

TEST_F(SdlAudioTest, AMissingOrBrokenClipIsLoggedOnceAndPlaysNothing) {
    SdlAudio audio(dir, false, log);
    ASSERT_TRUE(audio.HasDevice());
    // Three rounds, so that an error logged on each try would be counted three times below.
    for (int i = 0; i < 3; ++i) {
        audio.Play(1, "nothing-here", false, 1);
        audio.Play(2, "broken", false, 1);
        // beep.wav exists in the folder, but a name that climbs out of it must be refused.
        audio.Play(3, "../beep", false, 1);
    }
    EXPECT_FALSE(audio.IsPlaying(1));
    EXPECT_FALSE(audio.IsPlaying(2));
    EXPECT_EQ(Errors("'nothing-here' not found"), 1);
    EXPECT_EQ(Errors("broken.wav can't be read"), 1);
    EXPECT_EQ(Errors("'../beep'"), 1);
    audio.Play(4, "beep", false, 1);
    EXPECT_TRUE(audio.IsPlaying(4));
}

TEST_F(SdlAudioTest, LoopsAskedForWhileTheDeviceIsSoughtStartWhenItOpens) {
    HeldDevice held(dir, log);
    ASSERT_TRUE(held.Made());
    SdlAudio& audio = *held.audio;
    audio.Play(1, "beep", true, 1);
    audio.Play(2, "beep", false, 1);
    audio.Play(3, "beep", false, 1);
    audio.Play(3, "beep", true, 1);
    // Idle must return while the search is still held, or the game's frames would stall.
    for (int frame = 0; frame < 3; ++frame) audio.Idle();
    EXPECT_TRUE(audio.IsPlaying(1)) << "a loop plays until stopped, with a device or without";
    EXPECT_FALSE(audio.IsPlaying(2)) << "a single clip is dropped";
    EXPECT_TRUE(audio.IsPlaying(3)) << "the last clip asked for counts";
    EXPECT_EQ(audio.MixerChannels(), 0) << "no device taken yet";

    held.Open();
    EXPECT_TRUE(WaitUntil([&] {
        audio.Idle();
        return held.Heard();
    })) << "the loops asked for sound once the device opens";
    EXPECT_TRUE(audio.IsPlaying(1));
    EXPECT_FALSE(audio.IsPlaying(2));
    EXPECT_TRUE(audio.IsPlaying(3));
    // With loops playing, Idle must leave the device running; after both are stopped, the same
    // call pauses it.
    audio.Idle();
    EXPECT_FALSE(audio.DevicePaused());
    audio.Stop(1);
    audio.Stop(3);
    EXPECT_FALSE(audio.IsPlaying(1));
    audio.Idle();
    EXPECT_TRUE(audio.DevicePaused()) << "the loops really stopped";
    EXPECT_EQ(Errors(""), 0);
}

TEST_F(SdlAudioTest, ClipsStoppedOrSingleWhileTheDeviceIsSoughtNeverSound) {
    HeldDevice held(dir, log);
    ASSERT_TRUE(held.Made());
    SdlAudio& audio = *held.audio;
    audio.Play(1, "beep", true, 1);
    audio.Idle();
    audio.Stop(1);
    audio.Play(2, "beep", false, 1);
    audio.Play(3, "beep", true, 1);
    // The single play replaces the loop asked for just before, and is then dropped as singles are
    // during the search.
    audio.Play(3, "beep", false, 1);
    EXPECT_FALSE(audio.IsPlaying(1));

    held.Open();
    ASSERT_TRUE(WaitUntil([&] {
        audio.Idle();
        return audio.MixerChannels() > 0;
    })) << "the device is taken";
    // A clip started when the device was taken would sound within this.
    const long taken = held.Bytes();
    // Silence proves something only if the device kept writing, so the test waits for 16384 more
    // bytes before it checks that none of them sounded.
    ASSERT_TRUE(WaitUntil([&] {
        audio.Idle();
        return held.Bytes() > taken + 16384;
    }));
    EXPECT_FALSE(held.Heard());
    for (int c = 1; c <= 3; ++c) EXPECT_FALSE(audio.IsPlaying(c)) << c;
    EXPECT_TRUE(audio.DevicePaused());
}

TEST_F(SdlAudioTest, WithoutADeviceTheGameRunsSilentAndSaysSoOnce) {
    struct Case {
        const char* what;
        bool mute;
        const char* driver;
        const char* says;
    };
    // The muted case names a driver that works, so its silence can come from the flag alone.
    const Case cases[] = {{"muted", true, "dummy", "--mute"}, {"no device", false, "no-such-driver", "no audio device"}};
    for (const auto& c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        Log silentLog;
        silentLog.echoToStderr = false;
        {
            SdlAudio audio(dir, c.mute, silentLog);
            audio.Play(4, "beep", true, 1);
            EXPECT_FALSE(audio.HasDevice()) << c.what;
            audio.Idle();
            EXPECT_TRUE(audio.IsPlaying(4)) << c.what << ": a loop asked for before the search ended";
            audio.Play(1, "beep", true, 1);
            audio.Play(2, "beep", false, 1);
            // A missing clip must add no line of its own here, as the log is checked below for
            // exactly one.
            audio.Play(3, "nothing-here", true, 1);
            EXPECT_TRUE(audio.IsPlaying(1)) << c.what << ": a loop plays until stopped";
            EXPECT_FALSE(audio.IsPlaying(2)) << c.what;
            audio.Stop(1);
            EXPECT_FALSE(audio.IsPlaying(1)) << c.what;
        }
        // The log is read after the audio object is gone, so lines written during its shutdown
        // count too.
        auto lines = silentLog.AllLines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].level, LogLevel::Info) << c.what;
        EXPECT_NE(lines[0].text.find(c.says), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find("silent"), std::string::npos) << lines[0].text;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(SdlAudioTest, TheDeviceRestsWhileNothingPlays) {
    SdlAudio audio(dir, false, log);
    ASSERT_TRUE(audio.HasDevice());
    audio.Idle();
    EXPECT_TRUE(audio.DevicePaused());
    audio.Play(1, "beep", false, 1);
    // Play itself has to wake the device, without waiting for the next Idle.
    EXPECT_FALSE(audio.DevicePaused());
    audio.Idle();
    EXPECT_FALSE(audio.DevicePaused()) << "a clip is playing";
    ASSERT_TRUE(WaitUntil([&] { return !audio.IsPlaying(1); }));
    // The clip's end alone isn't checked to pause anything; the pause is expected after the next
    // Idle.
    audio.Idle();
    EXPECT_TRUE(audio.DevicePaused());
}

}  // namespace
}  // namespace engine
