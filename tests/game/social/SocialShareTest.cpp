// The rate prompt and its clock, the app share and the screenshot share, on the shipped main
// menu with the platform's doubles.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "engine/ui/Image.h"
#include "game/messages/Toast.h"
#include "game/social/RateClock.h"
#include "game/social/SocialShare.h"
#include "game/text/GameMultiLang.h"
#include "tests/game/social/SocialFixture.h"

namespace gametest {

namespace {
using namespace std::chrono;
using game::SocialShare;
// The prompt's root object: its active state is what the tests read, and its card's controls are
// reached by appending to this path.
const char* Dialog = "Canvas/RateUsDialog";

class ShareFixture : public SocialFixture {
protected:
    // Looked up anew on each call, because every StartWithServices builds a new engine and with it
    // a new component. A reference kept from an earlier start would dangle.
    SocialShare& Share() { return *SocialShare::Instance; }
    // The moment that lies this far back, written in the format of the clock's present culture; a
    // negative span gives a moment still to come. It follows the clock, so the same call gives
    // another text once now or the culture has changed.
    std::string Written(seconds ago) { return social.clock.FormatGeneral(social.clock.now - ago); }
};

// The defaults stand for "not read". The colour type starts at -1 because 0 is a real PNG value,
// greyscale.
struct Png {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colorType = -1;
};
// The header of a PNG file, read straight from its first chunk.
Png ReadPngHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // 26 bytes reach exactly to the colour type: 8 of signature, 4 of chunk length, 4 of chunk
    // name, 4 of width, 4 of height, then bit depth and colour type. Unsigned bytes keep values
    // from 128 up from turning negative in the shifts below.
    unsigned char b[26] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    Png p;
    // A missing or shorter file makes the read fail, and a file without the expected letters isn't
    // taken for a PNG; both return the defaults.
    if (!in || b[1] != 'P' || b[12] != 'I' || b[13] != 'H') return p;
    // PNG stores numbers with the highest byte first: the bytes 0 0 4 56 give 4 * 256 + 56 = 1080.
    p.width = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    p.height = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    p.bitDepth = b[24];
    p.colorType = b[25];
    return p;
}
std::string Bytes(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are on every platform. A file that can't be opened gives
    // an empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST(RateClock, RoundsHalvesAwayFromZero) {
    // 2 days and 11 hours are 2.458 days and round to 2, one hour more makes 2.5 and rounds to 3.
    // Values beyond 32 bits stop at the type's limits and not-a-number counts as 0, since
    // converting either directly to an integer would be undefined.
    const std::pair<double, std::int32_t> cases[] = {
        {2.5, 3},   {2.49, 2},  {-0.5, -1}, {-0.49, 0}, {0, 0},
        {2 + 11.0 / 24, 2}, {2 + 12.0 / 24, 3}, {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()}, {std::nan(""), 0},
    };
    for (auto [days, whole] : cases) EXPECT_EQ(game::RoundDays(days), whole) << days;
}

TEST(RateClock, CountsWallClockDays) {
    // The 60 hours span the night of 31 March 2024, when Europe's clocks went forward. Local times
    // carry no zone, so the result is 60 / 24 = 2.5 with no hour lost.
    const platform::LocalTime start = local_days{year{2024} / 3 / 30} + hours{22};
    EXPECT_DOUBLE_EQ(game::DaysBetween(start, start + hours{60}), 2.5);
    // The count runs from the first argument to the second, so a start after the end gives a
    // negative number.
    EXPECT_DOUBLE_EQ(game::DaysBetween(start + days{1}, start), -1.0);
}

TEST(RateClock, Iso8601ReadsOnlyWhatItWrites) {
    // A leap day, with a minute and a second below ten, so that the zero padding is tested too.
    const platform::LocalTime moment = local_days{year{2024} / 2 / 29} + hours{23} + minutes{5} + seconds{9};
    EXPECT_EQ(game::FormatIso8601(moment), "2024-02-29T23:05:09");
    EXPECT_EQ(game::ParseIso8601("2024-02-29T23:05:09"), moment);
    // The reader is strict about both calendar and form: 2023 had no 29 February, hour 24 is
    // refused, and so are a space for the T, a zone letter at the end, a culture's own format and
    // a month of one digit.
    for (const char* bad : {"2023-02-29T10:00:00", "2024-13-01T10:00:00", "2024-01-01T24:00:00", "2024-01-01 10:00:00",
                            "2024-01-01T10:00:00Z", "3/10/2024 9:00:00 AM", "", "2024-1-01T10:00:00"})
        EXPECT_EQ(game::ParseIso8601(bad), std::nullopt) << bad;
}

// A clock outside the four-digit years is written at the nearer end, and every text a build ever
// wrote reads back.
TEST(RateClock, Iso8601WritesOnlyWhatItReadsBack) {
    // The first and last day that four digits can write. Whatever lies outside is stored as one of
    // the two ends, at 00:00:00 or 23:59:59.
    const local_days first{year{0} / 1 / 1}, last{year{9999} / 12 / 31};
    // Past the end the time of day is dropped as well: 23:00 on the last day of 32767 becomes
    // 23:59:59 in 9999. The years 32767 and -32767 are the limits of std::chrono::year, and year
    // 10 shows the padding to 0010.
    const struct {
        platform::LocalTime moment;
        const char* written;
    } cases[] = {
        {local_days{year{12000} / 1 / 1}, "9999-12-31T23:59:59"},
        {local_days{year{32767} / 12 / 31} + hours{23}, "9999-12-31T23:59:59"},
        {last + hours{23} + minutes{59} + seconds{59}, "9999-12-31T23:59:59"},
        {first, "0000-01-01T00:00:00"},
        {local_days{year{-5} / 6 / 1}, "0000-01-01T00:00:00"},
        {local_days{year{-32767} / 1 / 1}, "0000-01-01T00:00:00"},
        {local_days{year{10} / 2 / 3} + seconds{1}, "0010-02-03T00:00:01"},
    };
    for (const auto& c : cases) {
        const std::string text = game::FormatIso8601(c.moment);
        EXPECT_EQ(text, c.written);
        // Within the range clamp returns the moment itself, so the text must read back exactly;
        // outside it, the text reads back as the end at which it was written.
        EXPECT_EQ(game::ParseIso8601(text), std::clamp(c.moment, platform::LocalTime{first},
                                                       platform::LocalTime{last + hours{23} + minutes{59} + seconds{59}}))
            << text;
    }
    // As earlier builds wrote a year past four digits or before 0.
    EXPECT_EQ(game::ParseIso8601("12000-01-01T00:00:00"), platform::LocalTime{local_days{year{12000} / 1 / 1}});
    // The minus sign counts towards the four places, so year -1 is "-001" and year -1000 needs
    // five characters.
    EXPECT_EQ(game::ParseIso8601("-001-06-01T12:00:00"), platform::LocalTime{local_days{year{-1} / 6 / 1} + hours{12}});
    EXPECT_EQ(game::ParseIso8601("-1000-01-01T00:00:00"), platform::LocalTime{local_days{year{-1000} / 1 / 1}});
    // Only the form a number padded to four places can have is accepted. Hence "-0001" and
    // "012000" have a zero too many, "123" has one too few, a plus sign is never written, and
    // 99999 is more than std::chrono::year can hold.
    for (const char* bad : {"012000-01-01T00:00:00", "-0001-06-01T00:00:00", "+2024-01-01T00:00:00", "99999-01-01T00:00:00",
                            "123-01-01T00:00:00", "--001-01-01T00:00:00", "1200000-01-01T00:00:00"})
        EXPECT_EQ(game::ParseIso8601(bad), std::nullopt) << bad;
}

TEST_F(ShareFixture, TheFirstCheckStartsTheClockAndShowsNoPrompt) {
    StartWithServices("MainMenu");
    // Nothing was stored beforehand, so both values come from this first check: the prompt is
    // allowed, and the clock starts at the double's present moment.
    EXPECT_EQ(prefs.GetInt("CanShowRateBox", -1), 1);
    EXPECT_EQ(StoredString("DateInitialized"), "2024-03-10T09:00:00") << "the same text in every culture";
    EXPECT_FALSE(Active(Dialog));
    EXPECT_EQ(Share().shareExtraSubject, "Karvo 2048");
    EXPECT_NE(Share().shareExtraText.find("Karvo 2048"), std::string::npos);
}

TEST_F(ShareFixture, ThePromptShowsOnceTheRoundedDaysReachTheThreshold) {
    struct Case {
        const char* what;
        // How far the stored moment lies in the past; negative when it is later than now, as after
        // a device's clock was set back.
        seconds ago;
        int canShow;
        bool shown;
    };
    // The threshold is three rounded days: 2 days 11 hours are 2.458 and count as 2, 2 days 12
    // hours are 2.5 and count as 3. The stopped case has waited 300 days, so only its switch can
    // keep the prompt away.
    const Case cases[] = {
        {"2 days 11 hours count 2", days{2} + hours{11}, 1, false},
        {"2 days 12 hours count 3", days{2} + hours{12}, 1, true},
        {"a month later", days{30}, 1, true},
        {"stopped", days{300}, 0, false},
        {"the clock was set back", -days{10}, 1, false},
    };
    // A clock in the culture's words (as stored before) and in ISO 8601, read in the culture that
    // wrote it and in another.
    struct Form {
        bool iso;
        const char* culture;
    };
    for (const Form f : {Form{false, "en-US"}, Form{true, "en-US"}, Form{true, "de-DE"}})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.iso ? "ISO 8601 in " : "culture text in ") + f.culture);
            // The order matters: the text is written under en-US, and only then is the culture
            // changed to the one the scene will read it with. Setting the culture once would never
            // test a text read under another one.
            social.clock.culture = platform::CultureByName("en-US");
            const std::string stored = f.iso ? game::FormatIso8601(social.clock.now - c.ago) : Written(c.ago);
            social.clock.culture = platform::CultureByName(f.culture);
            prefs.DeleteAll();
            prefs.SetInt("CanShowRateBox", c.canShow);
            prefs.SetString("DateInitialized", stored);
            StartWithServices("MainMenu");
            EXPECT_EQ(Active(Dialog), c.shown) << c.what;
            EXPECT_EQ(StoredString("DateInitialized"), stored) << c.what << ": the check moves no clock";
        }
}

TEST_F(ShareFixture, AStoredDateTheCultureCantReadStopsTheCheckAndKeepsTheText) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "not a date"},
        {"de-DE", "3/10/2024 9:00:00 AM"},  // written before the culture changed
    };
    for (auto [culture, stored] : cases) {
        prefs.DeleteAll();
        // The prompt is allowed here, so the unreadable date alone is what keeps the dialog
        // closed.
        prefs.SetInt("CanShowRateBox", 1);
        prefs.SetString("DateInitialized", stored);
        social.clock.culture = platform::CultureByName(culture);
        StartWithServices("MainMenu");
        EXPECT_FALSE(Active(Dialog)) << stored;
        EXPECT_EQ(StoredString("DateInitialized"), stored);
        EXPECT_TRUE(Logged(std::string("DateInitialized: \"") + stored + "\" is not a date and time")) << stored;
    }
}

// A device clock set to a year past 9999: what the check stores is read by the next start, with
// no error, and a clock an earlier build stored that way reads back too.
TEST_F(ShareFixture, AClockPastTheYear9999IsStoredSoTheNextStartReadsIt) {
    const platform::LocalTime now = social.clock.now;
    social.clock.now = local_days{year{12000} / 1 / 1};
    StartWithServices("MainMenu");
    EXPECT_EQ(StoredString("DateInitialized"), "9999-12-31T23:59:59");
    // The second start finds the text the first one stored. Between the end of 9999 and the year
    // 12000 lie far more than three days, so the prompt shows, which proves that the date was
    // read.
    StartWithServices("MainMenu");
    EXPECT_TRUE(Active(Dialog)) << "two thousand years have passed since the stored moment";
    // This is how the message about an unreadable date begins, so its absence means that the text
    // was parsed.
    EXPECT_FALSE(Logged("DateInitialized: \"")) << Errors();

    social.clock.now = now;
    // With the clock back in its usual year, the stored moment is far ahead and the day count is
    // negative, below the threshold.
    prefs.SetString("DateInitialized", "12000-01-01T00:00:00");
    StartWithServices("MainMenu");
    EXPECT_FALSE(Active(Dialog)) << "a moment still to come";
    EXPECT_FALSE(Logged("DateInitialized: \"")) << Errors();
    // Closing the dialog starts the clock again even when it wasn't showing, which replaces the
    // far date with the present one.
    ASSERT_TRUE(Drive(std::string("call SocialShare.HideRateUsDialog"))["ok"]);
    EXPECT_EQ(StoredString("DateInitialized"), game::FormatIso8601(now));
}

TEST_F(ShareFixture, AnotherSceneOnlyTranslates) {
    StartWithServices("MainScene");
    engine::GameObject tree("Sharing");
    AddTo<SocialShare>(tree, "SocialShare");
    // Place copies the tree, and only the copy in the scene comes alive, so the component is taken
    // from what Place returns. SocialShare::Instance isn't used, as the game scene has a component
    // of its own.
    auto& share = *Place(tree).GetComponent<SocialShare>();
    Frames(1);
    EXPECT_EQ(share.shareExtraSubject, "Karvo 2048");
    // Without either key, no rate check has run: a first check would have stored both.
    EXPECT_FALSE(prefs.HasKey("CanShowRateBox"));
    EXPECT_FALSE(prefs.HasKey("DateInitialized"));
}

TEST_F(ShareFixture, ClosingTheDialogRestartsTheClockAndTheCheckBoxStopsThePrompt) {
    prefs.SetInt("CanShowRateBox", 1);
    // Five days are past the threshold, so the dialog is open from the start.
    prefs.SetString("DateInitialized", Written(days{5}));
    StartWithServices("MainMenu");
    ASSERT_TRUE(Active(Dialog));

    ASSERT_TRUE(Drive(std::string("click ") + Dialog + "/Card/DontAskToggle")["ok"]);
    EXPECT_EQ(prefs.GetInt("CanShowRateBox", -1), 0);
    EXPECT_TRUE(Active(Dialog)) << "the check box doesn't close the dialog";
    ASSERT_TRUE(Drive(std::string("click ") + Dialog + "/Card/DontAskToggle")["ok"]);
    EXPECT_EQ(prefs.GetInt("CanShowRateBox", -1), 1);
    // Compared before the clock moves on, while Written(days{5}) still gives the text that was
    // stored above. Switching the box on and off must leave it alone.
    EXPECT_EQ(StoredString("DateInitialized"), Written(days{5}));

    // An hour later, so that the stored text must be the moment of closing and not that of the
    // scene's start.
    social.clock.now += hours{1};
    ASSERT_TRUE(Drive(std::string("click ") + Dialog + "/Card/CloseButton")["ok"]);
    EXPECT_FALSE(Active(Dialog));
    EXPECT_EQ(StoredString("DateInitialized"), game::FormatIso8601(social.clock.now));
    // No time has passed since the dialog was closed, so the freshly loaded menu counts 0 days and
    // stays quiet.
    Drive("load MainMenu");
    EXPECT_FALSE(Active(Dialog));
}

TEST_F(ShareFixture, RatingStopsThePromptAndOpensTheStorePageOnce) {
    // Rating must work the same from the open dialog and without it, so the stored moment is three
    // days old in one round and new in the other.
    for (bool dialogShown : {false, true}) {
        prefs.DeleteAll();
        prefs.SetInt("CanShowRateBox", 1);
        prefs.SetString("DateInitialized", Written(dialogShown ? days{3} : days{0}));
        // The double is shared by both rounds; without this the second would still hold the first
        // one's page.
        social.urlLauncher.opened.clear();
        StartWithServices("MainMenu");
        ASSERT_EQ(Active(Dialog), dialogShown);
        Share().rateApp();
        // The second call comes while isProcessingRate is still set and is turned away, which is
        // why one address is opened below and not two.
        Share().rateApp();
        EXPECT_FALSE(Active(Dialog));
        EXPECT_EQ(prefs.GetInt("CanShowRateBox", -1), 0);
        EXPECT_TRUE(Share().isProcessingRate);
        EXPECT_TRUE(social.urlLauncher.opened.empty()) << "the page opens once the frame is drawn";
        Frames(1);
        EXPECT_EQ(social.urlLauncher.opened, std::vector<std::string>{"market://details?id=com.example.test"});
        EXPECT_FALSE(Share().isProcessingRate);
    }
}

// A store page that didn't open leaves the prompt for another day.
TEST_F(ShareFixture, RatingThatOpensNothingKeepsThePrompt) {
    prefs.SetInt("CanShowRateBox", 1);
    StartWithServices("MainMenu");
    // The double still records the attempt, so the page was asked for once, but it reports a
    // failure and the prompt must stay allowed.
    social.urlLauncher.accepts = false;
    Share().rateApp();
    Frames(1);
    ASSERT_EQ(social.urlLauncher.opened.size(), 1u);
    EXPECT_EQ(prefs.GetInt("CanShowRateBox", -1), 1);
}

// The desktop learns only later whether the page opened: a failure then still keeps the prompt,
// a success leaves it off, and neither holds a frame up.
TEST_F(ShareFixture, ALaterAnswerOfTheStorePageDecidesThePrompt) {
    for (bool opened : {false, true}) {
        SCOPED_TRACE(opened);
        // Set in each round, because the check after the frame expects the rating itself to have
        // turned it to 0.
        prefs.SetInt("CanShowRateBox", 1);
        social.urlLauncher.answersLater = true;
        social.urlLauncher.outcomes.clear();
        StartWithServices("MainMenu");
        Share().rateApp();
        Frames(1);
        ASSERT_EQ(social.urlLauncher.outcomes.size(), 1u);
        EXPECT_FALSE(Share().isProcessingRate);
        // The prompt is switched off before the answer is known. Only a later failure turns it
        // back on; a success changes nothing more.
        EXPECT_EQ(prefs.GetInt("CanShowRateBox", -1), 0);
        Frames(3);
        social.urlLauncher.Answer(opened);
        EXPECT_EQ(prefs.GetInt("CanShowRateBox", -1), opened ? 0 : 1);
        // The answer can come after the scene has gone.
        social.urlLauncher.answersLater = false;
    }
    prefs.SetInt("CanShowRateBox", 1);
    social.urlLauncher.answersLater = true;
    Share().rateApp();
    Frames(1);
    // The component that asked goes away with the menu. The failure must still reach the stored
    // setting, so the answer can't depend on that component being alive.
    Drive("load MainScene");
    social.urlLauncher.Answer(false);
    EXPECT_EQ(prefs.GetInt("CanShowRateBox", -1), 1);
}

TEST_F(ShareFixture, TwoShareRequestsInOneFrameStartOneIntent) {
    StartWithServices("MainMenu");
    Share().shareApp();
    Share().shareApp();
    // shareApp only notes the request; the intent goes out in the next frame, and the second call
    // in between adds none.
    EXPECT_TRUE(social.sendIntent.sent.empty());
    Frames(1);
    ASSERT_EQ(social.sendIntent.sent.size(), 1u);
    // The language's words, not the component's built-in ones: the first share of a run is free to go.
    EXPECT_EQ(social.sendIntent.sent[0].subject, "Karvo 2048");
    EXPECT_EQ(social.sendIntent.sent[0].text, game::GameMultiLang::GetTraduction("SHARE_EXTRA_TEXT"));
    EXPECT_NE(social.sendIntent.sent[0].text.find("Karvo 2048"), std::string::npos);
    EXPECT_EQ(social.sendIntent.sent[0].mimeType, "text/plain");
    EXPECT_FALSE(Share().isProcessingShare);
}

TEST_F(ShareFixture, ARefusedShareDoesNotBlockTheNextOne) {
    StartWithServices("MainMenu");
    social.sendIntent.accepts = false;
    Share().shareApp();
    Frames(1);
    EXPECT_FALSE(Share().isProcessingShare);
    Share().shareApp();
    Frames(1);
    // The double counts refused intents too, so two entries show that the first refusal cleared
    // the flag and let the second request through.
    EXPECT_EQ(social.sendIntent.sent.size(), 2u);
}

// The screenshot share, with overlays made for the test on the menu's canvas.
class ScreenshotFixture : public ShareFixture {
protected:
    // Builds two overlays and hands them to the component in place of the shipped ones. They start
    // inactive, as the share is what switches them on. Their colours differ, so one of them can be
    // recognised among the draw commands.
    void SetUp() override {
        StartWithServices("MainMenu");
        auto* canvas = engine->FindPath("Canvas");
        for (auto [name, colour] : {std::pair{"Brand", "#123456"}, std::pair{"Badge", "#654321"}}) {
            engine::GameObject tree(name);
            tree.Rect.sizeDelta = {400, 200};
            AddTo<engine::Image>(tree, "Image").color = *engine::Color::FromHex(colour);
            tree.SetActive(false);
            // The component keeps pointers, so they must point to the copies in the scene: the
            // tree itself ends with each turn of the loop.
            auto& overlay = Place(tree, canvas);
            (std::string(name) == "Brand" ? Share().KarvoScreenShotPanel : Share().GetItOnPlayStore) = &overlay;
        }
    }
    // Looks at what was drawn in the last frame, not at the active state, because the overlay is
    // already off again when that frame has ended. Only the Brand colour is searched for.
    bool OverlayDrawn() const {
        for (auto& c : backend.lastDrawn.commands)
            if (auto* r = std::get_if<engine::DrawRect>(&c); r && r->color == *engine::Color::FromHex("#123456")) return true;
        return false;
    }
    std::filesystem::path Picture() const { return social.cacheFolder.folder / "highscore_shared_img.png"; }
};

// A note on screen (an earlier share's "Picture saved") is left out of the picture and comes back
// after it.
TEST_F(ScreenshotFixture, NotesOnScreenAreLeftOutOfThePicture) {
    Drive("frames 1");
    game::Toast::ShowMessage(*engine, "Picture saved: ~/shot.png");
    Frames(1);
    // Reads the draw commands of the last frame: the list of messages still holds a note that is
    // hidden for the picture, so it couldn't tell the two apart.
    auto noteDrawn = [&] {
        for (auto& c : backend.lastDrawn.commands)
            if (auto* t = std::get_if<engine::DrawText>(&c); t && t->text == "Picture saved: ~/shot.png") return true;
        return false;
    };
    ASSERT_TRUE(noteDrawn());
    Share().TakeScreenShotAndShare();
    Frames(1);
    EXPECT_TRUE(OverlayDrawn()) << "this is the captured frame";
    EXPECT_FALSE(noteDrawn());
    EXPECT_EQ(Shown(), std::vector<std::string>{"Picture saved: ~/shot.png"}) << "shown again after the picture";
}

TEST_F(ScreenshotFixture, TheOverlaysShowForExactlyTheCapturedFrame) {
    Share().TakeScreenShotAndShare();
    EXPECT_TRUE(Share().isProcessingShareHighScore);
    EXPECT_TRUE(Share().KarvoScreenShotPanel->ActiveSelf());
    EXPECT_TRUE(Share().GetItOnPlayStore->ActiveSelf());
    Share().TakeScreenShotAndShare();  // before the second step: turned away
    // Within this frame the overlays are drawn, the picture is taken and they are switched off. So
    // the last drawn frame still contains them while both objects are inactive, and only the next
    // frame is drawn without them.
    Frames(1);
    EXPECT_TRUE(OverlayDrawn()) << "the captured frame holds the overlays";
    EXPECT_FALSE(Share().KarvoScreenShotPanel->ActiveSelf());
    EXPECT_FALSE(Share().GetItOnPlayStore->ActiveSelf());
    EXPECT_FALSE(Share().isProcessingShareHighScore);
    Frames(1);
    EXPECT_FALSE(OverlayDrawn());

    ASSERT_EQ(social.shareSheet.requests.size(), 1u);
    const auto& request = social.shareSheet.requests[0];
    EXPECT_EQ(request.file, Picture());
    EXPECT_EQ(request.subject, "My Karvo 2048 score");
    EXPECT_EQ(request.text, "Can you beat my score in Karvo 2048?");
}

TEST_F(ScreenshotFixture, ThePictureIsAnRgbPngOfTheScreensSize) {
    Share().TakeScreenShotAndShare();
    Frames(1);
    const Png png = ReadPngHeader(Picture());
    EXPECT_EQ(png.width, static_cast<std::uint32_t>(backend.screen.x));
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(backend.screen.y));
    EXPECT_EQ(png.bitDepth, 8);
    // In a PNG, colour type 2 means three channels per pixel; with alpha it would be 6.
    EXPECT_EQ(png.colorType, 2) << "RGB, no alpha";
}

TEST_F(ScreenshotFixture, EachShareReplacesThePicture) {
    Share().TakeScreenShotAndShare();
    Frames(1);
    const std::string first = Bytes(Picture());
    // Opening the settings changes what is on screen, so the second picture must differ from the
    // first; without it the two files could be identical.
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    Share().TakeScreenShotAndShare();
    Frames(1);
    EXPECT_NE(Bytes(Picture()), first);
    // Both shares write the same file name, so the folder holds one file although two requests
    // went out.
    std::size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(social.cacheFolder.folder)) ++files;
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(social.shareSheet.requests.size(), 2u);
}

TEST_F(ScreenshotFixture, TheShareSheetsLaterReportOnlyWritesTheLog) {
    Share().TakeScreenShotAndShare();
    Frames(1);
    Share().TakeScreenShotAndShare();
    Frames(1);
    // The number picks the request being answered. Both shares have long finished, so a report
    // finds the flag already clear and must leave it so; a sheet closed without sharing has no app
    // to name.
    social.shareSheet.Report(0, platform::ShareResult::Shared, "com.example.chat");
    social.shareSheet.Report(1, platform::ShareResult::NotShared, "");
    EXPECT_TRUE(Logged("Share result: Shared, selected app: com.example.chat"));
    EXPECT_TRUE(Logged("Share result: NotShared, selected app: "));
    EXPECT_FALSE(Share().isProcessingShareHighScore);
}

TEST_F(ScreenshotFixture, AFailedCaptureHidesTheOverlaysAndClearsTheFlagAllTheSame) {
    // Two ways to fail: first there is no cache folder at all, then there is one whose parent
    // folders don't exist, so that writing the file fails.
    for (bool noFolder : {true, false}) {
        social.cacheFolder.fails = noFolder;
        const auto kept = social.cacheFolder.folder;
        if (!noFolder) social.cacheFolder.folder = kept / "missing" / "deeper";  // the write fails
        Share().TakeScreenShotAndShare();
        Frames(1);
        // The folder is put back only after the frame, as that is when the picture is written;
        // earlier, the write would succeed.
        social.cacheFolder.folder = kept;
        EXPECT_FALSE(Share().isProcessingShareHighScore) << noFolder;
        EXPECT_FALSE(Share().KarvoScreenShotPanel->ActiveSelf()) << noFolder;
        EXPECT_FALSE(Share().GetItOnPlayStore->ActiveSelf()) << noFolder;
        EXPECT_TRUE(social.shareSheet.requests.empty()) << noFolder;
        EXPECT_TRUE(Logged("the screenshot could not be saved")) << noFolder;
    }
    // One note for each round: the player is told about both kinds of failure in the same words.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"The picture couldn't be saved", "The picture couldn't be saved"}));
    social.cacheFolder.fails = false;
    Share().TakeScreenShotAndShare();
    Frames(1);
    EXPECT_EQ(social.shareSheet.requests.size(), 1u) << "a later share goes through";
}

}  // namespace gametest
