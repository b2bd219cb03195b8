/*
 * Queues hand-made SDL events and checks what the engine's input holds after a frame has taken
 * them in. The fixture's helpers only push; nothing is seen until Frame() runs the engine once, so
 * all events pushed between two calls count as one frame's input. The window is 360x640, with one
 * pixel to a unit, so in the expected touches only y changes: 200 from the top becomes 440 from
 * the bottom. Two tests look at the conversion itself: one at WindowToScreen, the other at the
 * driver's rect, which stays in window units.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/backends/sdl/SdlBackend.h"
#include "tests/engine/backends/sdl/SdlTestSupport.h"
#include "engine/driver/Driver.h"

namespace engine {
namespace {

using namespace sdltest;

// Events are made up the way SDL delivers them: window units, y down.
class SdlInput : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests use the backend and
        // the scene without checking them again.
        ASSERT_TRUE(game.backend) << game.error;
        ASSERT_TRUE(game.loaded);
        game.backend->SetFixedStep(1.0 / 60);
        game.backend->SetSuspendHandler([this] { ++suspends; });
        game.Frames(2);  // the window's own events go first
    }

    // The modifiers travel in the event itself; SDL's own keyboard state is not touched. A nonzero
    // repeat marks a key that is being held.
    void PressKey(SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = game.backend->WindowId();
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }
    // The state follows from the type, so the two cannot disagree. Passing SDL_TOUCH_MOUSEID as
    // which marks a mouse event that SDL made from a touch.
    void Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = game.backend->WindowId();
        e.button.which = which;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // The left button is reported as held in every motion, even one sent after the release.
    void Motion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = game.backend->WindowId();
        e.motion.which = which;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    // Finger positions are fractions of the window from 0 to 1, not units: x 0.25 is 90 of 360.
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    void Window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = game.backend->WindowId();
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    // Each call moves the game on by a frame, so a test calls it once per expectation and copies
    // out what it needs later, such as finger ids.
    const Input& Frame() {
        game.Frames(1);
        return game.engine->GetInput();
    }

    Game game{360, 640};
    int suspends = 0;
};

// Order counts as well as content. The size is asserted first so that the loop cannot index past
// the end; that assertion leaves only this helper, and the calling test goes on.
void ExpectTouches(const Input& input, const std::vector<Touch>& expected) {
    ASSERT_EQ(input.touches.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(input.touches[i].fingerId, expected[i].fingerId) << "touch " << i;
        EXPECT_EQ(input.touches[i].phase, expected[i].phase) << "touch " << i;
        EXPECT_FLOAT_EQ(input.touches[i].position.x, expected[i].position.x) << "touch " << i;
        EXPECT_FLOAT_EQ(input.touches[i].position.y, expected[i].position.y) << "touch " << i;
    }
}

TEST(SdlWindowToScreen, ScalesWindowUnitsToPixelsAndTurnsYUp) {
    struct Case {
        Vec2 window, windowSize, screenSize, expected;
    };
    // In the HiDPI case y 200 of 640 scales to 400 of 1280, and 1280 - 400 gives 880. With a
    // window size of zero the scale is taken as one, so y 10 becomes 100 - 10 = 90 and nothing is
    // divided by zero.
    const Case cases[] = {
        {{100, 200}, {360, 640}, {360, 640}, {100, 440}},
        {{100, 200}, {360, 640}, {720, 1280}, {200, 880}},  // HiDPI: two pixels a unit
        {{0, 0}, {360, 640}, {540, 960}, {0, 960}},
        {{360, 640}, {360, 640}, {540, 960}, {540, 0}},
        {{10, 10}, {0, 0}, {100, 100}, {10, 90}},  // a size not known yet
    };
    for (const auto& c : cases) {
        Vec2 got = WindowToScreen(c.window, c.windowSize, c.screenSize);
        EXPECT_FLOAT_EQ(got.x, c.expected.x);
        EXPECT_FLOAT_EQ(got.y, c.expected.y);
    }
}

// The driver's rect is in window units, origin top left: where a pointer event would have to land.
TEST_F(SdlInput, RectAnswersInWindowUnitsFromTheTopLeft) {
    Driver driver(*game.engine);
    const nlohmann::json panel = nlohmann::json::parse(driver.Execute("rect Canvas/Panel").ToLine());
    ASSERT_TRUE(panel["ok"]) << panel.dump();
    const float k = game.backend->ScreenSize().x / game.backend->WindowSize().x;
    EXPECT_FLOAT_EQ(game.backend->PixelsPerPoint(), k);
    // 600x300 reference units in the middle of a 1080x1920 picture shown in 360x640 window units.
    EXPECT_NEAR(panel["x"].get<double>(), 80, 0.01);
    // Three reference units make one window unit, so 600x300 becomes 200x100; centring leaves (360
    // - 200) / 2 = 80 at the left and (640 - 100) / 2 = 270 above.
    EXPECT_NEAR(panel["y"].get<double>(), 270, 0.01);
    EXPECT_NEAR(panel["w"].get<double>(), 200, 0.01);
    EXPECT_NEAR(panel["h"].get<double>(), 100, 0.01);
    // The button sits below the middle: a larger y.
    const nlohmann::json button = nlohmann::json::parse(driver.Execute("rect Canvas/Button").ToLine());
    // A centred panel is 270 from either edge, so only this check shows that y runs downward.
    EXPECT_GT(button["y"].get<double>(), panel["y"].get<double>() + panel["h"].get<double>());
}

TEST_F(SdlInput, KeysCountOnceAsTheyGoDown) {
    for (SDL_Keycode k : {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_ESCAPE, SDLK_RETURN, SDLK_SPACE, SDLK_KP_ENTER})
        PressKey(k);
    PressKey(SDLK_LEFT, 0, 1);  // held: the system repeats it
    PressKey(SDLK_a);
    // Eight presses give eight entries in the order they came, and the keypad's Enter adds a
    // second Enter. The repeat and the letter add nothing.
    EXPECT_EQ(Frame().keysDown, (std::vector<engine::Key>{Key::Left, Key::Right, Key::Up, Key::Down, Key::Escape,
                                                         Key::Enter, Key::Space, Key::Enter}));
    EXPECT_TRUE(Frame().keysDown.empty());
}

TEST_F(SdlInput, FullscreenTogglesWithF11AndAltEnter) {
    ASSERT_FALSE(game.backend->IsFullscreen());
    PressKey(SDLK_RETURN, KMOD_LALT);
    // The frame has to run before the mode is read, since the toggle happens when the event is
    // taken in.
    EXPECT_TRUE(Frame().keysDown.empty()) << "Alt+Enter is not Enter";
    EXPECT_TRUE(game.backend->IsFullscreen());
    PressKey(SDLK_F11);
    Frame();
    EXPECT_FALSE(game.backend->IsFullscreen());
}

TEST_F(SdlInput, ALeftMouseDragIsOneFingerInPixelsWithYUp) {
    Button(SDL_MOUSEBUTTONDOWN, 100, 200);
    Motion(150, 200);
    Motion(200, 210);
    // Two motions in one frame leave one Moved at the last place, y 640 - 210 = 430, while Began
    // keeps the place of the press.
    ExpectTouches(Frame(), {{0, TouchPhase::Began, {100, 440}}, {0, TouchPhase::Moved, {200, 430}}});
    Motion(250, 220);
    ExpectTouches(Frame(), {{0, TouchPhase::Moved, {250, 420}}});
    Button(SDL_MOUSEBUTTONUP, 260, 230);
    Motion(300, 300);  // released: just the pointer moving
    // The touch ends where the button came up, 640 - 230 = 410. The later motion still claims a
    // held button, yet it neither moves the touch nor starts another.
    ExpectTouches(Frame(), {{0, TouchPhase::Ended, {260, 410}}});
}

TEST_F(SdlInput, OtherButtonsAndTouchMadeMouseEventsAreNoTouches) {
    Button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    Button(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_RIGHT);
    // SDL can report one tap both as a finger and as a mouse event; counting both would make two
    // touches of it.
    Button(SDL_MOUSEBUTTONDOWN, 20, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    Motion(30, 30, SDL_TOUCH_MOUSEID);
    Button(SDL_MOUSEBUTTONUP, 30, 30, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    EXPECT_TRUE(Frame().touches.empty());
}

TEST_F(SdlInput, FingersAreTouchesOfTheirOwn) {
    Finger(SDL_FINGERDOWN, 41, 0.25f, 0.25f);
    Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f);
    const Input& began = Frame();
    ASSERT_EQ(began.touches.size(), 2u);
    // The engine's ids need not be SDL's 41 and 42, so they are read from the first frame; the
    // next must use the same ones.
    const int first = began.touches[0].fingerId, second = began.touches[1].fingerId;
    EXPECT_NE(first, second);
    EXPECT_NE(first, 0) << "finger 0 is the mouse";
    ExpectTouches(began, {{first, TouchPhase::Began, {90, 480}}, {second, TouchPhase::Began, {180, 320}}});
    Finger(SDL_FINGERMOTION, 41, 0.5f, 0.75f);
    Finger(SDL_FINGERUP, 42, 0.5f, 0.5f);
    // For the first finger, 0.75 of 640 is 480 from the top, so y is 160.
    ExpectTouches(Frame(), {{first, TouchPhase::Moved, {180, 160}}, {second, TouchPhase::Ended, {180, 320}}});
}

TEST_F(SdlInput, LosingFocusCancelsTheTouchAndSavesOnce) {
    Button(SDL_MOUSEBUTTONDOWN, 100, 100);
    Frame();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    // The focus event carries no position, so the cancelled touch reports its last one: 640 - 100
    // = 540.
    ExpectTouches(Frame(), {{0, TouchPhase::Canceled, {100, 540}}});
    EXPECT_EQ(suspends, 1);
    Button(SDL_MOUSEBUTTONUP, 100, 100);  // the release the window may still see
    EXPECT_TRUE(Frame().touches.empty());

    SDL_Event e{};
    // Going to the background calls the suspend handler by itself, with no focus event beside it,
    // so the count rises from 1 to 2.
    e.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_EQ(suspends, 2);
}

TEST_F(SdlInput, ClosingTheWindowQuits) {
    EXPECT_FALSE(game.engine->QuitRequested());
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_TRUE(game.engine->QuitRequested());
}

}  // namespace
}  // namespace engine
