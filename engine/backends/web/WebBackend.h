#pragma once
// The browser's backend: the page's canvas draws the draw list (at the device's pixel ratio), the
// page lays text out with the shipped fonts, Web Audio plays the sounds, and the page hands its
// touches and keys in. The page owns the frame loop (web/karvo.js): it asks for an animation frame
// only while something moves or input arrived, so a still screen costs nothing.
#include <functional>
#include <memory>
#include <vector>

#include "engine/backends/web/PageLineBreaks.h"
#include "engine/backends/web/PageScaledTexts.h"
#include "engine/backends/web/PageTextBlocks.h"
#include "engine/core/Backend.h"
#include "engine/core/DrawDamage.h"

namespace engine {

class WebAudio : public AudioOutput {
public:
    void Play(int channel, const std::string& clip, bool loop, float volume) override;
    void Stop(int channel) override;
    bool IsPlaying(int channel) const override;
};

class PageFontMetrics;

class WebBackend : public Backend {
public:
    WebBackend();
    ~WebBackend() override;
    // Where the shipped texts break lines on the desktop (see PageLineBreaks).
    void SetLineBreaks(PageLineBreaks breaks);

    // From the page: the canvas's size in device pixels and the device's pixel ratio.
    void Resize(float width, float height, float pixelRatio);
    // A touch in CSS pixels from the canvas's top left (y down), as the page's pointer events give it.
    void QueueTouch(TouchPhase phase, float x, float y, int finger);
    void QueueKey(Key key) { keys.push_back(key); }
    // Paints the whole of what was last drawn again, at once: the canvas lost its pixels.
    void Repaint();
    // The last frame drew texts scaled from another size (see PageScaledTexts): the next one
    // paints those places again, so the page asks for it.
    bool PaintsAgain() const { return !paintAgain.empty(); }
    void Suspend() {
        if (onSuspend) onSuspend();
    }

    double BeginFrame(Input& input, bool busy, double nextDueIn) override;
    Vec2 ScreenSize() const override { return screen; }
    void Draw(const DrawList& list) override;
    void Present() override {}
    AudioOutput& Audio() override { return audio; }
    // The canvas as a PNG into the page's file system.
    bool CaptureScreen(const std::filesystem::path& file, std::string& error) override;
    bool QuitRequested() const override { return false; }
    bool CanQuit() const override { return false; }
    void SetScreenNeverSleeps(bool never) override;
    bool IsHeadless() const override { return false; }
    // The page asks for no frame while the engine needs none.
    bool SleepsWhenIdle() const override { return true; }
    float PixelsPerPoint() const override { return pixelRatio; }
    bool MeasureText(const DrawText& text, float& size, bool& fits) const override;
    void SetSuspendHandler(std::function<void()> handler) override { onSuspend = std::move(handler); }
    void SetFixedStep(double seconds) override;
    // The page's prefers-reduced-motion, as of the frame's start.
    bool PrefersReducedMotion() const override { return reducedMotion; }
    // The page keeps elements a screen reader reads over the canvas, and a polite live region.
    bool WantsAccessibility() const override { return true; }
    void UpdateAccessibility(const AccessTree& tree) override;
    void Announce(const std::string& text) override;

private:
    void PaintAll();
    void PaintCommand(const DrawCommand& command);

    Vec2 screen{390, 844};
    float pixelRatio = 1;
    double fixedStep = 0;
    double lastNow = -1;
    bool sizeChanged = true;
    bool reducedMotion = false;
    std::vector<Touch> touches;
    std::vector<Key> keys;
    DrawList lastDrawn;  // as drawn on the canvas: the layers that cover the picture widened to the screen
    WebAudio audio;
    std::unique_ptr<PageFontMetrics> metrics;
    mutable PageTextBlocks blocks;  // measuring a text lays it out as drawing it would
    AccessTree sentAccess;  // as the page holds it
    bool accessSent = false;
    float accessRatio = 0;
    PageScaledTexts scaledTexts;
    std::vector<PixelRect> paintAgain;
    std::function<void()> onSuspend;
};

}  // namespace engine
