// Files put in the game's way on purpose: a FIFO, a device, a folder or a huge file where the game
// reads a scene, a template, a language file, its game services, a font or a sound; links where it
// writes; a line on the driver's input that never ends; a refused flag with a damaged store in the
// home folder. Nothing may hang, read without end, write through a link or touch the player's data.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <streambuf>

#include "engine/core/PngWriter.h"
#include "engine/core/SafeFile.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/resources/Resources.h"
#include "platform/portable/FileGameServices.h"
#include "tests/reliability/ReliabilitySupport.h"

#ifdef KARVO_TEST_SDL
#include "engine/backends/sdl/SdlAudio.h"
#include "engine/backends/sdl/SdlFonts.h"
#endif

namespace reliability {
namespace {

struct ChildOutcome {
    bool finished = false;  // exited on its own within its time
    std::string said;
};

// Runs `attempt` in a child process with `seconds` to finish: a reader that blocks or reads
// without end is stopped there, and the test fails instead of hanging.
ChildOutcome InChild(const std::function<std::string()>& attempt, unsigned seconds = 30) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {false, "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::alarm(seconds);
        const std::string said = attempt();
        for (size_t done = 0; done < said.size();) {
            const ssize_t n = ::write(pipeFds[1], said.data() + done, said.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ChildOutcome outcome;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        outcome.said.append(chunk, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

// ---- readers ----

enum class Attack { Fifo, DeviceLink, Folder, Huge };

struct ReaderCase {
    const char* name;
    fs::path file;  // where the reader looks, relative to the scratch folder
    // Runs the reader on the scratch folder; answers its log's error lines.
    std::function<std::string(const fs::path&)> read;
};

void Place(Attack attack, const fs::path& file) {
    fs::create_directories(file.parent_path());
    switch (attack) {
    case Attack::Fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
    case Attack::DeviceLink: fs::create_symlink("/dev/zero", file); break;
    case Attack::Folder: fs::create_directory(file); break;
    case Attack::Huge: {
        // Sparse: a gigabyte on paper, nothing on the disk.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
        break;
    }
    }
}

// What the log must say. In the player's data folder a link is refused before what it leads to.
bool SaysWhy(Attack attack, const std::string& said) {
    auto says = [&](const char* text) { return said.find(text) != std::string::npos; };
    switch (attack) {
    case Attack::Fifo: return says("is a FIFO");
    case Attack::DeviceLink: return says("is a character device") || says("is a symbolic link");
    case Attack::Folder: return says("is a folder");
    case Attack::Huge: return says("larger than");
    }
    return false;
}

std::string LogOfScene(const fs::path& dir) {
    engine::MemoryPreferenceStore prefs;
    HeadlessGame game(prefs, 1);
    game.engine->LoadSceneNow((dir / "scenes" / "Attack.json").string());
    return ErrorLines(game.log);
}

std::string LogOfResources(const fs::path& dir, bool text) {
    engine::Log log;
    log.echoToStderr = false;
    engine::TypeRegistry registry;
    engine::Resources resources(dir, log, registry);
    if (text) resources.LoadText("Languages/en");
    else resources.LoadTemplate("Attack");
    return ErrorLines(log);
}

std::string LogOfGameServices(const fs::path& dir) {
    engine::Log log;
    log.echoToStderr = false;
    platform::FileGameServices services({dir, "BOARD", "ACHIEVE", true}, {}, &log);
    services.Initialize({});
    // Set aside: a score reported now lands in a file of its own.
    services.Authenticate({});
    services.ReportScore(5, "BOARD", {});
    std::string said = ErrorLines(log);
    struct stat st {};
    if (::lstat((dir / "game_services.json").c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        said += "FAULT: no regular game_services.json after a report\n";
    return said;
}

#ifdef KARVO_TEST_SDL
std::string LogOfFonts(const fs::path& dir) {
    engine::Log log;
    log.echoToStderr = false;
    engine::SdlFonts fonts(dir, log);
    return ErrorLines(log);
}

std::string LogOfSound(const fs::path& dir) {
    engine::Log log;
    log.echoToStderr = false;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::SdlAudio audio(dir, false, log);
    if (!audio.HasDevice()) return "FAULT: the dummy sound device did not open\n";
    audio.Play(0, "Attack", false, 1);
    return ErrorLines(log);
}
#endif

std::vector<ReaderCase> Readers() {
    std::vector<ReaderCase> cases = {
        {"scene", "scenes/Attack.json", LogOfScene},
        {"template", "Resources/Attack.json", [](const fs::path& d) { return LogOfResources(d, false); }},
        {"language file", "Resources/Languages/en.txt", [](const fs::path& d) { return LogOfResources(d, true); }},
        {"game services", "game_services.json", LogOfGameServices},
    };
#ifdef KARVO_TEST_SDL
    cases.push_back({"font", engine::SdlFonts::FileName(engine::FontFace::Regular), LogOfFonts});
    cases.push_back({"sound", "Attack.wav", LogOfSound});
#endif
    return cases;
}

TEST(HostileFiles, EveryReaderRefusesWhatIsNotARegularFileOfItsSizeAtOnceAndNamesIt) {
    const std::pair<Attack, const char*> attacks[] = {{Attack::Fifo, "FIFO"},
                                                      {Attack::DeviceLink, "link to /dev/zero"},
                                                      {Attack::Folder, "folder"},
                                                      {Attack::Huge, "1 GB sparse file"}};
    for (const ReaderCase& reader : Readers())
        for (const auto& [attack, attackName] : attacks) {
            ScratchFolder scratch;
            const fs::path file = scratch.path / reader.file;
            Place(attack, file);
            const ChildOutcome o = InChild([&] { return reader.read(scratch.path); });
            const std::string what = std::string(reader.name) + " as a " + attackName;
            EXPECT_TRUE(o.finished) << what << ": the reader blocked or ran out of time\n" << o.said;
            EXPECT_NE(o.said.find(file.filename().string()), std::string::npos) << what << ": not named\n" << o.said;
            EXPECT_TRUE(SaysWhy(attack, o.said)) << what << "\n" << o.said;
            EXPECT_EQ(o.said.find("FAULT"), std::string::npos) << what << "\n" << o.said;
        }
}

// The limit is the largest size read: a file of exactly the limit is read whole, one byte more is not
// read at all.
TEST(HostileFiles, AReaderTakesAFileOfItsLimitAndRefusesOneByteMore) {
    constexpr std::size_t limit = 4096;
    for (const std::size_t size : {std::size_t{0}, limit - 1, limit, limit + 1, 2 * limit}) {
        ScratchFolder scratch;
        const fs::path file = scratch.path / "sized.txt";
        const std::string bytes(size, 'k');
        {
            std::ofstream out(file, std::ios::binary);
            out << bytes;
        }
        std::string text = "left over";
        const engine::ReadResult read = engine::ReadRegularFile(file, limit, text);
        if (size <= limit) {
            EXPECT_TRUE(read.Ok()) << size << " bytes: " << read.error;
            EXPECT_EQ(text, bytes) << size << " bytes";
        } else {
            EXPECT_EQ(read.status, engine::ReadStatus::TooLarge) << size << " bytes";
            EXPECT_NE(read.error.find("larger than the 4096 bytes"), std::string::npos) << read.error;
            EXPECT_TRUE(text.empty()) << size << " bytes";
        }
    }
}

// ---- writers ----

struct LinkCase {
    const char* name;
    const char* link;      // the entry in the data folder that is a link
    bool targetExists;     // a file outside the folder, or a dangling link to where one would be made
};

TEST(HostileFiles, GameServicesNeverWriteOrReadThroughALinkInTheirFolder) {
    const LinkCase cases[] = {
        {"temporary file links to a file outside", "game_services.json.new", true},
        {"temporary file dangles outside", "game_services.json.new", false},
        {"data file links to a file outside", "game_services.json", true},
        {"data file dangles outside", "game_services.json", false},
    };
    const std::string outsideText = R"({"leaderboards":{"BOARD":999999},"achievements":{}})";
    for (const LinkCase& c : cases) {
        ScratchFolder scratch;
        const fs::path data = scratch.path / "data", outside = scratch.path / "outside.json";
        fs::create_directories(data);
        if (c.targetExists) WriteFile(outside, outsideText);
        fs::create_symlink(outside, data / c.link);
        engine::Log log;
        log.echoToStderr = false;
        platform::FileGameServices services({data, "BOARD", "ACHIEVE", true}, {}, &log);
        services.Initialize({});
        services.Authenticate({});
        bool reported = false;
        services.ReportScore(120, "BOARD", [&](bool ok) { reported = ok; });

        EXPECT_TRUE(reported) << c.name << "\n" << ErrorLines(log);
        EXPECT_EQ(services.Leaderboards().at("BOARD"), 120) << c.name << ": read through the link";
        if (c.targetExists) EXPECT_EQ(ReadFile(outside), outsideText) << c.name << ": the file outside was written";
        else EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << c.name << ": a file was made outside";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "game_services.json"))) << c.name;
        EXPECT_NE(ReadFile(data / "game_services.json").find("120"), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(data / "game_services.json.new"))) << c.name;
        if (std::string_view(c.link) == "game_services.json") {
            // The link itself is set aside, as any data file the game can't take as its own.
            EXPECT_TRUE(fs::is_symlink(data / "game_services.json.damaged")) << c.name;
            EXPECT_NE(ErrorLines(log).find("symbolic link"), std::string::npos) << c.name << "\n" << ErrorLines(log);
        }
    }
}

TEST(HostileFiles, APictureIsNeverWrittenThroughALink) {
    const std::uint8_t pixels[3 * 4] = {};
    for (const char* link : {"shot.png", "shot.png.new"}) {
        ScratchFolder scratch;
        const fs::path outside = scratch.path / "outside";
        WriteFile(outside, "keep me");
        fs::create_symlink(outside, scratch.path / link);
        std::string error;
        EXPECT_TRUE(engine::WritePngRgb(scratch.path / "shot.png", pixels, 2, 2, error)) << link << ": " << error;
        EXPECT_EQ(ReadFile(outside), "keep me") << link;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch.path / "shot.png"))) << link;
        EXPECT_EQ(ReadFile(scratch.path / "shot.png").substr(1, 3), "PNG") << link;
    }
}

// ---- the driver's input ----

// `length` bytes of one line, then more lines; counts what was taken from it.
class EndlessLine : public std::streambuf {
public:
    EndlessLine(size_t length, std::string after) : left(length), tail(std::move(after)) {}
    size_t served = 0;

protected:
    int_type underflow() override {
        if (left > 0) {
            const size_t n = std::min(left, chunk.size());
            left -= n;
            served += n;
            setg(chunk.data(), chunk.data(), chunk.data() + n);
            return traits_type::to_int_type(chunk[0]);
        }
        if (tailServed) return traits_type::eof();
        tailServed = true;
        served += tail.size();
        setg(tail.data(), tail.data(), tail.data() + tail.size());
        return tail.empty() ? traits_type::eof() : traits_type::to_int_type(tail[0]);
    }

private:
    size_t left;
    std::string tail;
    bool tailServed = false;
    std::string chunk = std::string(1 << 16, 'x');
};

// Notes how much input had been taken when the first answer came out.
class Answers : public std::stringbuf {
public:
    explicit Answers(const EndlessLine& in) : input(in) {}
    size_t takenAtFirstAnswer = 0;

protected:
    int_type overflow(int_type c) override {
        Note();
        return std::stringbuf::overflow(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        Note();
        return std::stringbuf::xsputn(s, n);
    }

private:
    void Note() {
        if (takenAtFirstAnswer == 0) takenAtFirstAnswer = input.served;
    }
    const EndlessLine& input;
};

TEST(HostileFiles, TheDriverStopsReadingALineAtItsLimitAndGoesOn) {
    engine::MemoryPreferenceStore prefs;
    HeadlessGame game(prefs, 1);
    ASSERT_TRUE(game.Start("MainMenu"));
    EndlessLine line(size_t{8} << 20, "\nscene\n");
    Answers answers(line);
    std::istream in(&line);
    std::ostream out(&answers);
    game.driver->Run(in, out);

    // Answered once past the limit (65,536 bytes), with at most one buffer of input read ahead.
    EXPECT_LE(answers.takenAtFirstAnswer, size_t{1} << 18) << "the line was read well past its limit";
    std::vector<std::string> lines;
    std::istringstream text(answers.str());
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u) << answers.str().substr(0, 400);
    EXPECT_NE(lines[0].find("longer than 65536 bytes"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("name":"MainMenu")"), std::string::npos) << lines[1];
}

// ---- flags ----

TEST(HostileFiles, ARefusedFlagLeavesTheDataInTheHomeFolderAlone) {
    for (const char* flags : {"--scene 99", "--scene NoSuchScene", "--scene /no/such/scene.json",
                              "--assets /no/such/folder", "--seed lots"}) {
        ScratchFolder home;
        const fs::path data = home.path / "data" / "karvo2048";
        WriteFile(data / "prefs.journal", "not a journal at all");
        const std::string command = "env HOME='" + home.path.string() + "' XDG_DATA_HOME='" + (home.path / "data").string() +
                                    "' XDG_CACHE_HOME='" + (home.path / "cache").string() + "' '" + KARVO_APP_BINARY +
                                    "' --drive " + flags + " </dev/null >/dev/null 2>&1";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << flags << ": status " << raw;
        std::vector<std::string> entries;
        for (const auto& e : fs::recursive_directory_iterator(home.path))
            entries.push_back(fs::relative(e.path(), home.path).string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"data", "data/karvo2048", "data/karvo2048/prefs.journal"})) << flags;
        EXPECT_EQ(ReadFile(data / "prefs.journal"), "not a journal at all") << flags;
    }
}

}  // namespace
}  // namespace reliability
