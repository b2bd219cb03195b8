/*
 * Sends text commands to a Driver attached to a live engine and checks both the one-line JSON
 * answers and what the commands did to the scene, the input, the preferences and the clock.
 * DriverWorld loads the Controls scene and passes each command through Ask, which checks the form
 * of the line before parsing it. Touches and keys only queue up and need a frames command to
 * arrive, whereas click, toggle, select and call act at once. The remaining tests cover refused
 * input, odd text, whole scripts through Run and the splitting of a line into words.
 */
#include "engine/driver/Driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/engine/EngineFixture.h"
#include "engine/core/Random.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs one command and reads its answer back the way a script would: one line of JSON, "ok" first.
json Ask(engine::Driver& d, std::string_view command) {
    const std::string line = d.Execute(command).ToLine();
    EXPECT_EQ(line.find('\n'), std::string::npos) << command;
    EXPECT_TRUE(line.starts_with(R"({"ok":)")) << line;
    // The last argument turns exceptions off; broken JSON comes back as a discarded value, which
    // the next check reports together with the line.
    json answer = json::parse(line, nullptr, false);
    EXPECT_FALSE(answer.is_discarded()) << line;
    return answer;
}

// The base class builds the engine first, then the driver member binds to it, and the scene loads
// last, in the constructor's body. The driver holds on to that engine, so the member has to stay
// in the derived part, where it is also destroyed first.
struct DriverWorld : TestWorld {
    DriverWorld() {
        Load("Controls");
    }
    engine::Driver driver{*engine};
    json operator()(std::string_view command) { return Ask(driver, command); }
};

// One world serves the whole test, so the order of the steps matters: counts of pings, the state
// of the controls and the frame numbers build on the commands before them.
TEST(Driver, EveryEngineCommandAnswersWithItsKeys) {
    DriverWorld d;
    json a = d("help");
    // Joins the usage lines into one text, so that a command counts as documented when its name
    // occurs anywhere in the help.
    std::string usages;
    for (auto& u : a["commands"]) usages += u.get<std::string>() + "\n";
    for (const char* c : {"frames", "wait", "key", "touch", "swipe", "click", "toggle", "select", "call", "text", "active", "rect",
                          "objects", "pref", "setpref", "sounds", "log", "scene", "load", "screenshot", "seed",
                          "help", "quit"})
        EXPECT_NE(usages.find(std::string(c)), std::string::npos) << c;

    EXPECT_EQ(d("scene"), (json{{"ok", true}, {"name", "Controls"}, {"index", 2}}));
    a = d("objects");
    ASSERT_EQ(a["objects"].size(), 1u);
    EXPECT_EQ(a["objects"][0]["name"], "Canvas");
    a = d("objects Canvas/Ok");
    EXPECT_EQ(a["objects"][0]["components"], json::array({"Image", "Button"}));
    EXPECT_EQ(a["objects"][0]["children"][0]["name"], "Caption");
    EXPECT_EQ(a["objects"][0]["active"], true);

    a = d("frames 3");
    EXPECT_EQ(a["frame"], 3);
    // The fixture's default step is 1/60 s, so three frames end at 0.05.
    EXPECT_NEAR(a["time"].get<double>(), 3.0 / 60, 1e-9);
    a = d("wait 0.5");
    // Wait runs whole frames until the time has passed, so it may overshoot, but by less than one
    // frame.
    EXPECT_GE(a["time"].get<double>(), 3.0 / 60 + 0.5 - 1e-9);
    EXPECT_LT(a["time"].get<double>(), 3.0 / 60 + 0.5 + 1.0 / 60);
    // A wait of zero is met at once and runs no frame.
    EXPECT_EQ(d("wait 0")["frame"], a["frame"]);
    // The keys are held back until the next frame, and keysDown can be read after that frame has
    // run.
    EXPECT_TRUE(d("key right left up down escape")["ok"]);
    d("frames 1");
    EXPECT_EQ(d.engine->GetInput().keysDown, (std::vector<engine::Key>{engine::Key::Right, engine::Key::Left, engine::Key::Up,
                                                                      engine::Key::Down, engine::Key::Escape}))
        << "every key reaches the next frame, in order";

    d.Take();
    // Both touches are queued and reach the button together in the next frame, as one full press.
    EXPECT_TRUE(d("touch began 270 680")["ok"]);
    EXPECT_TRUE(d("touch ended 270 680")["ok"]);
    d("frames 1");
    EXPECT_EQ(d.Peek("Ping"), (std::vector<std::string>{"Ping Target"}));
    const auto before = d.engine->FrameCount();
    a = d("swipe 270 680 270 680 0.1");
    // The start takes one frame and 0.1 s takes six steps of 1/60 s, so at least seven frames
    // pass.
    EXPECT_GE(a["frame"].get<std::uint64_t>(), before + 7);
    EXPECT_EQ(d.Peek("Ping").size(), 2u) << "a swipe that starts and ends on a button clicks it";
    EXPECT_TRUE(d("click Canvas/Ok")["ok"]);
    // The third ping is there without another frame: click calls the button directly instead of
    // sending a touch.
    EXPECT_EQ(d.Peek("Ping").size(), 3u);

    // Clicking a toggle flips it, while the toggle command sets the state it is given.
    EXPECT_TRUE(d("click Canvas/Sound")["ok"]);
    EXPECT_TRUE(d.Get<engine::Toggle>("Canvas/Sound").IsOn());
    EXPECT_EQ(d("toggle Canvas/Sound off")["isOn"], false);
    EXPECT_EQ(d("toggle Canvas/Sound on")["isOn"], true);
    // Selecting by index also has to refresh the caption, which the next line reads back.
    EXPECT_EQ(d("select Canvas/Size 2")["value"], 2);
    EXPECT_EQ(d("text Canvas/Size/Caption")["text"], "L");
    EXPECT_EQ(d("text Canvas/Ok")["text"], "OK") << "a label of a child answers for its parent";
    EXPECT_EQ(d("active Canvas/Hidden")["active"], true) << "shown by the Ok button";
    EXPECT_EQ(d("active Canvas/Panel")["active"], false);
    EXPECT_TRUE(d("click Canvas/Size")["ok"]);

    auto& target = d.Get<Recorder>("Canvas/Target");
    d.Take();
    // The argument is converted to the type the handler takes: off and true become a bool, then
    // come an int, a float and a string. The note each call leaves shows the value that arrived.
    EXPECT_TRUE(d("call Recorder.Ping")["ok"]);
    EXPECT_TRUE(d("call Recorder.SetFlag off")["ok"]);
    EXPECT_FALSE(target.flag);
    EXPECT_TRUE(d("call Recorder.SetFlag true")["ok"]);
    EXPECT_TRUE(target.flag);
    EXPECT_TRUE(d("call Recorder.SetCount -42")["ok"]);
    EXPECT_EQ(target.count, -42);
    EXPECT_TRUE(d("call Recorder.SetRatio 2.5")["ok"]);
    EXPECT_FLOAT_EQ(target.ratio, 2.5f);
    // Quotes keep the two spaces inside. Without quotes the remaining words are joined again with
    // single spaces.
    EXPECT_TRUE(d(R"(call Recorder.SetWord "two  words")")["ok"]);
    EXPECT_EQ(target.word, "two  words");
    EXPECT_TRUE(d("call Recorder.SetWord many small words")["ok"]);
    EXPECT_EQ(target.word, "many small words");
    EXPECT_EQ(d.Take(), (std::vector<std::string>{"Ping Target", "SetFlag Target false", "SetFlag Target true",
                                                 "SetCount Target -42", "SetRatio Target 2.500000",
                                                 "SetWord Target two  words", "SetWord Target many small words"}));

    // A key that was never set is answered with null and not with an error.
    EXPECT_EQ(d("pref Best")["value"], nullptr);
    EXPECT_TRUE(d("setpref Best int 12")["ok"]);
    EXPECT_EQ(d("pref Best")["value"], 12);
    EXPECT_TRUE(d("setpref Name string hello there")["ok"]);
    EXPECT_EQ(d("pref Name")["value"], "hello there");
    EXPECT_TRUE(d("setpref Volume float 0.5")["ok"]);
    EXPECT_EQ(d("pref Volume")["value"], 0.5);
    EXPECT_EQ(d.prefs.saves, 0) << "setpref doesn't write to storage";

    // Answering hands the events over and clears them, so the second call gets an empty list. The
    // log command below behaves the same way.
    EXPECT_EQ(d("sounds")["events"], json::parse(R"([{"play": "chime"}])"));
    EXPECT_EQ(d("sounds")["events"], json::array());
    // The handler throws for this word. The command is answered as failed, and the message also
    // goes to the log, where the loop looks for it.
    EXPECT_FALSE(d("call Recorder.SetWord throw")["ok"]);
    a = d("log");
    bool sawError = false;
    for (auto& l : a["lines"])
        sawError = sawError || (l["level"] == "error" && l["text"].get<std::string>().find("asked to throw") != std::string::npos);
    EXPECT_TRUE(sawError) << a.dump();
    EXPECT_EQ(d("log")["lines"], json::array());
    // Puts the generator into another state first, so the comparison can't pass unless the seed
    // command took effect.
    d.engine->GetRandom().Seed(99);
    EXPECT_TRUE(d("seed 7")["ok"]);
    engine::Random seven(7);
    EXPECT_EQ(d.engine->GetRandom().Next(), seven.Next()) << "the generator starts over from the seed";

    // The process id in the name keeps test runs going on at the same time from writing to the
    // same picture.
    const fs::path shot = fs::temp_directory_path() / ("karvo-driver-" + std::to_string(::getpid()) + ".png");
    a = d("screenshot " + shot.string());
    EXPECT_EQ(a["file"], shot.string());
    std::ifstream png(shot, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    // A PNG file begins with one byte that is not text, followed by these three letters, so the
    // comparison skips the first byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    fs::remove(shot);

    // A scene can be given by name or by index, and the answer already describes the new scene, so
    // the load is finished before the command returns.
    EXPECT_EQ(d("load Second"), (json{{"ok", true}, {"name", "Second"}, {"index", 1}}));
    EXPECT_EQ(d("load 0"), (json{{"ok", true}, {"name", "Lifecycle"}, {"index", 0}}));
    EXPECT_FALSE(d.driver.Quit());
    // Quit only raises a flag on the driver; the loop in Run acts on it.
    EXPECT_TRUE(d("quit")["ok"]);
    EXPECT_TRUE(d.driver.Quit());
}

class DriverBadInput : public ::testing::TestWithParam<const char*> {};

// Empties the notes and sound events first, so that whatever shows up afterwards comes from the
// refused command. The answer must hold exactly two keys, ok and error, and no half-filled result.
TEST_P(DriverBadInput, IsRefusedWithAMessageAndChangesNothing) {
    DriverWorld d;
    d("frames 1");
    d.Take();
    d.engine->TakeSoundEvents();
    const json a = d(GetParam());
    EXPECT_EQ(a["ok"], false);
    ASSERT_TRUE(a.contains("error"));
    EXPECT_FALSE(a["error"].get<std::string>().empty());
    EXPECT_EQ(a.size(), 2u) << a.dump();
    EXPECT_EQ(d.engine->ActiveSceneName(), "Controls");
    EXPECT_TRUE(d.Peek("Ping").empty());
    EXPECT_TRUE(d.Peek("Set").empty());
    EXPECT_FALSE(d.prefs.HasKey("k"));
    EXPECT_FALSE(d.driver.Quit());
}

// Covers empty lines, unknown or upper-case commands, missing and surplus words, numbers that
// don't parse or lie out of range, absent objects and controls of the wrong kind. 99999999999 does
// not fit a 32-bit int and must be refused, not wrapped. The setpref lines share the key k, which
// the test then looks for.
INSTANTIATE_TEST_SUITE_P(
    Commands, DriverBadInput,
    ::testing::Values("", "   ", "bogus", "FRAMES 1", "frames", "frames 1 2", "frames abc", "frames -1", "frames 1.5",
                      "frames 2000000", "wait", "wait -1", "wait nan", "wait inf", "wait 1e9", "key", "key sideways",
                      "touch began 1", "touch pressed 1 2", "touch began x 2", "touch began 1e99 2", "swipe 0 0 1 1",
                      "swipe 0 0 1 1 -2", "swipe 0 0 a 1 1", "click", "click Nowhere", "click Canvas/Target",
                      "click Canvas/Locked", "click \"Canvas/Ok", "toggle Canvas/Sound maybe", "toggle Canvas/Ok on",
                      "toggle Canvas/Sound", "select Canvas/Size 9", "select Canvas/Size -1", "select Canvas/Size x",
                      "select Canvas/Ok 0", "call", "call Recorder", "call Nope.Ping", "call Recorder.Nope",
                      "call Recorder.Ping extra", "call Recorder.SetFlag maybe", "call Recorder.SetCount 1.5",
                      "call Recorder.SetCount 99999999999", "call Recorder.SetRatio abc", "call Recorder.SetRatio inf",
                      "call Recorder.SetWord throw-other", "call Button.Click", "text", "text Nowhere",
                      "text Canvas/Target", "active", "active Nowhere", "rect", "rect Nowhere", "rect a b", "objects a b", "objects Nowhere", "pref",
                      "setpref k", "setpref k int", "setpref k int 1.5", "setpref k int 99999999999",
                      "setpref k float abc", "setpref k bool 1", "load", "load Nowhere", "load 99", "load Missing",
                      "seed", "seed -1", "seed x", "screenshot", "screenshot /nonexistent-folder/shot.png"));

// A tap at the middle of the rectangle `rect` gives lands on that control, and the rectangle
// scales with the screen: what a test in a page or a window relies on to tap like a player.
// A swipe's end is taken exactly SECONDS after its start, whatever the frame's step: the last
// step is cut to what remains.
TEST(Driver, ASwipeLastsExactlyItsSecondsOnTheGameClock) {
    DriverWorld d;
    // The values lie around multiples of the 1/60 s step. 0.005 is shorter than one step, 0.1 is
    // six steps, and 1.49 is 89.4, so 89 whole steps are followed by one cut to 0.4 of a step.
    for (const char* seconds : {"0", "0.005", "0.1", "1.49", "1.4999", "1.5", "2.25"}) {
        const double before = d.engine->Time();
        const json a = d(std::string("swipe 10 10 20 20 ") + seconds);
        ASSERT_TRUE(a["ok"]) << a;
        // The start is taken in the first frame, one fixed step on.
        EXPECT_NEAR(a["time"].get<double>() - before - 1.0 / 60, std::stod(seconds), 1e-9) << seconds;
    }
    EXPECT_NEAR(d("frames 1")["time"].get<double>() - d.engine->Time(), 0, 1e-12);
    // The cut step belongs to the swipe alone and must not stay in force for later frames.
    const double before = d.engine->Time();
    EXPECT_NEAR(d("frames 1")["time"].get<double>() - before, 1.0 / 60, 1e-12) << "the next frame takes a whole step";
}

// The answer counts y downwards from the top of the 540 by 960 screen, while touches count it
// upwards from the bottom, so the test turns y round before tapping.
TEST(Driver, RectIsWhereATapReachesTheObject) {
    DriverWorld d;
    d("frames 1");
    d.Take();
    const json r = d("rect Canvas/Ok");
    ASSERT_TRUE(r["ok"]) << r.dump();
    const double x = r["x"], y = r["y"], w = r["w"], h = r["h"];
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_GE(x, 0);
    EXPECT_LE(x + w, 540);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + h, 960);
    const double cx = x + w / 2, cy = 960 - (y + h / 2);  // touches are y up
    d("touch began " + std::to_string(cx) + " " + std::to_string(cy));
    d("touch ended " + std::to_string(cx) + " " + std::to_string(cy));
    d("frames 1");
    EXPECT_EQ(d.Peek("Ping"), (std::vector<std::string>{"Ping Target"}));
    d.Take();
    // Just outside the rectangle nothing is pressed.
    const double below = 960 - (y + h + 2);
    // Two units below the lower edge; a rectangle reported too high or too short would let this
    // tap press the button.
    d("touch began " + std::to_string(cx) + " " + std::to_string(below));
    d("touch ended " + std::to_string(cx) + " " + std::to_string(below));
    d("frames 1");
    EXPECT_TRUE(d.Peek("Ping").empty());

    const json canvas = d("rect Canvas");
    EXPECT_NEAR(canvas["w"].get<double>(), 540, 0.01);
    EXPECT_NEAR(canvas["h"].get<double>(), 960, 0.01);
    EXPECT_NEAR(canvas["y"].get<double>(), 0, 0.01);

    // On a screen of two pixels a point the answer is in points, as the pointer reports.
    d.backend.pixelsPerPoint = 2;
    // The same 960 pixels are now 480 points high, so each number has to be half of the earlier
    // answer.
    const json dense = d("rect Canvas/Ok");
    for (const char* key : {"x", "y", "w", "h"}) EXPECT_NEAR(dense[key].get<double>(), r[key].get<double>() / 2, 0.01) << key;
    EXPECT_NEAR(d("rect Canvas")["h"].get<double>(), 480, 0.01);
}

TEST(Driver, ALockedControlIsRefusedByEveryCommandThatUsesIt) {
    DriverWorld d;
    // Two different reasons to refuse: the toggle is active but not interactable, and the other
    // control is interactable but its object is hidden. Both give the same message, whichever
    // command asks.
    d.Get<engine::Toggle>("Canvas/Sound").interactable = false;
    d.Object("Canvas/Size").SetActive(false);
    for (const char* command : {"click Canvas/Sound", "toggle Canvas/Sound on", "click Canvas/Size", "select Canvas/Size 1"}) {
        const json a = d(command);
        EXPECT_EQ(a["ok"], false) << command;
        EXPECT_NE(a["error"].get<std::string>().find("not active or not interactable"), std::string::npos) << a.dump();
    }
    EXPECT_FALSE(d.Get<engine::Toggle>("Canvas/Sound").IsOn());
}

TEST(Driver, CallNeedsALiveComponentOfTheType) {
    DriverWorld d;
    // The Recorder still exists below the hidden Canvas, but a call looks for an active one.
    d.Object("Canvas").SetActive(false);
    json a = d("call Recorder.Ping");
    EXPECT_EQ(a["ok"], false);
    EXPECT_NE(a["error"].get<std::string>().find("no active Recorder"), std::string::npos);
    d("load Layout");
    EXPECT_EQ(d("call Recorder.Ping")["ok"], false);
}

TEST(Driver, AnswersStayOneValidLineWhateverTheTextHolds) {
    DriverWorld d;
    // The line break has to be escaped to keep the answer on one line, and the two bytes after the
    // quotes are not valid UTF-8. The space behind them matters to the compiler: a hex escape
    // takes in all hex digits that follow, and the e of "end" is one.
    d.Get<engine::Label>("Canvas/Ok/Caption").text = "line one\nline \"two\" \xff\xfe end";
    const json a = d("text Canvas/Ok/Caption");
    EXPECT_EQ(a["ok"], true);
    EXPECT_NE(a["text"].get<std::string>().find("line one\nline \"two\""), std::string::npos);
    // A single word of 70000 characters is refused, and Ask still demands one well-formed line for
    // it.
    EXPECT_EQ(d(std::string(70000, 'x'))["ok"], false);
}

// The tree as a tree of JSON values gives it, the way the answer was first built.
json TreeOf(const engine::GameObject& o) {
    json components = json::array();
    for (auto& c : o.Components()) components.push_back(c->TypeName());
    json children = json::array();
    for (auto& child : o.Children()) children.push_back(TreeOf(*child));
    // The JSON library keeps the keys of an object sorted, so dumping gives active, children,
    // components, name. The driver's own writing has to follow that order, because the test
    // compares the text and not the parsed values.
    return {{"name", o.Name}, {"active", o.ActiveSelf()}, {"components", components}, {"children", children}};
}

TEST(Driver, TheObjectTreeIsWrittenAsItsJsonValuesWouldBe) {
    DriverWorld d;
    // Names a scene file can't hold but a handler could give; broken UTF-8 is replaced.
    d.engine->FindPath("Canvas/Ok/Caption")->Name = "quote \" slash \\ tab \t bell \x07 \xff\xfe end";
    // Hidden objects stay in the listing, with active set to false.
    d.engine->FindPath("Canvas/Ok")->SetActive(false);
    // Builds the expected line: compact, with non-ASCII text left as it is and invalid UTF-8
    // replaced. With the default error handling, dump would throw on the broken name.
    auto expect = [&](const std::vector<engine::GameObject*>& objects) {
        json tree = json::array();
        for (auto* o : objects) tree.push_back(TreeOf(*o));
        return R"({"ok":true,"objects":)" + tree.dump(-1, ' ', false, json::error_handler_t::replace) + "}";
    };
    const std::string whole = d.driver.Execute("objects").ToLine();
    EXPECT_EQ(whole, expect(d.engine->Roots()));
    EXPECT_NE(whole.find(R"(quote \" slash \\ tab \t bell \u0007 )"), std::string::npos) << whole;
    // Asking for one path gives the same form, a list that holds just that object's tree.
    EXPECT_EQ(d.driver.Execute("objects Canvas/Ok").ToLine(), expect({d.engine->FindPath("Canvas/Ok")}));
}

TEST(Driver, RunAnswersLineByLineAndStopsAtQuit) {
    DriverWorld d;
    // The blank line and the unknown command each get an error answer, so answers stay in step
    // with input lines. The carriage return before a line break is harmless, and the scene after
    // quit is never answered, which leaves five answers for six lines.
    std::istringstream in("scene\n\nbogus\r\nframes 2\nquit\nscene\n");
    std::ostringstream out;
    EXPECT_EQ(d.driver.Run(in, out), 0);
    std::istringstream lines(out.str());
    std::vector<json> answers;
    for (std::string line; std::getline(lines, line);) answers.push_back(json::parse(line));
    ASSERT_EQ(answers.size(), 5u) << out.str();
    EXPECT_EQ(answers[0]["name"], "Controls");
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_EQ(answers[2]["ok"], false);
    EXPECT_EQ(answers[3]["frame"], 2);
    EXPECT_EQ(answers[4], (json{{"ok", true}}));

    // End of input ends the run too.
    DriverWorld e;
    // The last line has no line break and must still be run.
    std::istringstream shortInput("frames 1");
    std::ostringstream shortOut;
    EXPECT_EQ(e.driver.Run(shortInput, shortOut), 0);
    // Compares the raw text, which also fixes the order of the keys: ok comes first, where sorted
    // keys would put frame before it.
    EXPECT_EQ(shortOut.str(), "{\"ok\":true,\"frame\":1,\"time\":" + json(e.engine->Time()).dump() + "}\n");
}

struct SplitCase {
    const char* line;
    bool ok;
    // Compared only when the split succeeds; for a failed one the test asks for an error message
    // instead.
    std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.line;
}

class SplitWordsCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWordsCases, KeepQuotedSpacesAndEscapes) {
    const SplitCase& c = GetParam();
    std::vector<std::string> words;
    std::string error;
    EXPECT_EQ(engine::SplitWords(c.line, words, error), c.ok) << c.line;
    if (c.ok) {
        EXPECT_EQ(words, c.words) << c.line;
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// Outside quotes, spaces, tabs and a trailing carriage return separate words; inside them a
// backslash keeps the next quote or backslash as a character. A pair of quotes with nothing
// between them gives an empty word, an empty line gives no words and still succeeds, and a quote
// left open is an error.
INSTANTIATE_TEST_SUITE_P(Lines, SplitWordsCases,
                         ::testing::Values(SplitCase{"", true, {}}, SplitCase{"  a \t b  ", true, {"a", "b"}},
                                           SplitCase{R"(a "b c" d)", true, {"a", "b c", "d"}},
                                           SplitCase{R"("a\"b" "x\\y")", true, {"a\"b", "x\\y"}},
                                           SplitCase{R"(say "")", true, {"say", ""}},
                                           SplitCase{"frames 3\r", true, {"frames", "3"}},
                                           SplitCase{R"(click "Canvas/Ok)", false, {}}));

}  // namespace
}  // namespace enginetest
