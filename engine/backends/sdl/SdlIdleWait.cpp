// The frame's start: an idle game blocks until an event or the next due time; a busy one keeps
// the display's pace.
#include "engine/backends/sdl/SdlBackendState.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool SdlBackend::State::WaitFor(double seconds, Input& input) {
    SDL_Event e;
    if (!(seconds < MaxWaitSeconds)) {
        if (!SDL_WaitEvent(&e)) return false;
        Handle(e, input);
        return true;
    }
    const int ms = static_cast<int>(std::ceil(seconds * 1000));
    if (ms <= 0 || !SDL_WaitEventTimeout(&e, ms)) return false;
    Handle(e, input);
    return true;
}

double SdlBackend::BeginFrame(Input& input, bool busy, double nextDueIn) {
    State& s = *state;
    s.stats.BeginFrame();
    double maxStep = MaxFrameSeconds;
    if (s.fixedStep <= 0 && !s.firstFrame) {
        if (!busy && !s.redraw && s.carried.empty()) {
            double wait = nextDueIn;
            // Music asked for while the sound device is sought starts on the frame after it opens.
            if (s.audio->Searching()) wait = std::min(wait, 0.05);
            // SDL resets the X screen saver only while it handles events: every 30 s it must.
            if (s.screenNeverSleeps) wait = std::min(wait, 30.0);
            // A wait that ran its time takes it into the clock at once, so what was due then runs;
            // nothing animated meanwhile. One that input ended counts as a frame at most, as
            // whatever starts now animates from this frame.
            if (!s.WaitFor(wait, input) && std::isfinite(wait)) maxStep = std::max(maxStep, wait + 0.05);
        } else if (busy) {
            // Where presenting doesn't wait for the display (no vsync, or an unchanged frame),
            // a busy game would otherwise spin.
            double elapsed = std::chrono::duration<double>(SdlClock::now() - s.lastFrame).count();
            double remaining = 0.9 * s.framePeriod - elapsed;
            if (remaining > 0.001) s.WaitFor(remaining, input);
        }
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) s.Handle(e, input);
    s.UpdateSizes();
    // The sound device is sought once the first frame is out.
    if (!s.firstFrame) s.audio->Idle();

    const auto now = SdlClock::now();
    double dt = 0;
    if (s.fixedStep > 0) dt = s.fixedStep;
    else if (!s.firstFrame) dt = std::clamp(std::chrono::duration<double>(now - s.lastFrame).count(), 0.0, maxStep);
    s.lastFrame = now;
    s.firstFrame = false;
    return dt;
}

}  // namespace engine
