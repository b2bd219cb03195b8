#include "engine/backends/web/WebBackend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "engine/text/TextLayout.h"

// The page's side of each call lives in web/karvo.js, as Module.karvo.
EM_JS(double, karvo_js_now, (), { return performance.now() / 1000; });
EM_JS(void, karvo_js_begin, (float r, float g, float b, float a), { Module.karvo.begin(r, g, b, a); });
EM_JS(void, karvo_js_rect, (float x, float y, float w, float h, float r, float g, float b, float a, float radius),
      { Module.karvo.rect(x, y, w, h, r, g, b, a, radius); });
EM_JS(void, karvo_js_run,
      (const char* text, int face, int size, float x, float y, float r, float g, float b, float a, const char* language),
      { Module.karvo.run(UTF8ToString(text), face, size, x, y, r, g, b, a, UTF8ToString(language)); });
EM_JS(int, karvo_js_width, (const char* text, int face, int size, const char* language),
      { return Module.karvo.width(UTF8ToString(text), face, size, UTF8ToString(language)); });
EM_JS(int, karvo_js_height, (int size), { return Module.karvo.height(size); });
EM_JS(int, karvo_js_line_skip, (int size), { return Module.karvo.lineSkip(size); });
EM_JS(int, karvo_js_capture, (const char* file), { return Module.karvo.capture(UTF8ToString(file)); });
EM_JS(void, karvo_js_play, (int channel, const char* clip, int loop, float volume),
      { Module.karvo.play(channel, UTF8ToString(clip), loop != 0, volume); });
EM_JS(void, karvo_js_stop, (int channel), { Module.karvo.stop(channel); });
EM_JS(int, karvo_js_playing, (int channel), { return Module.karvo.playing(channel) ? 1 : 0; });
// The query is made once; its `matches` follows the system's setting as it changes.
EM_JS(int, karvo_js_reduced_motion, (), {
    if (!window.matchMedia) return 0;
    Module.karvoMotionQuery = Module.karvoMotionQuery || window.matchMedia('(prefers-reduced-motion: reduce)');
    return Module.karvoMotionQuery.matches ? 1 : 0;
});
EM_JS(void, karvo_js_keep_awake, (int on), { Module.karvo.keepAwake(on != 0); });

namespace engine {

namespace {
// The page measures with the same fonts it draws with, its language's own face first; the line
// breaks are the layout's built-in rules.
class PageFontMetrics final : public FontMetrics {
public:
    int Width(FontFace face, int size, std::string_view text, std::string_view language) const override {
        return karvo_js_width(std::string(text).c_str(), static_cast<int>(face), size, std::string(language).c_str());
    }
    int Height(int size) const override { return karvo_js_height(size); }
    int LineSkip(int size) const override { return karvo_js_line_skip(size); }
};

// A phone's screen is taller than the game's 9:16 picture: what covers the whole picture (the
// backdrop, a dimmed layer under a dialog) covers the whole screen, so no band shows above and below.
Rect Widened(const Rect& r, const Rect& picture, Vec2 screen) {
    const bool whole = std::abs(r.x - picture.x) < 1 && std::abs(r.y - picture.y) < 1 &&
                       std::abs(r.width - picture.width) < 1 && std::abs(r.height - picture.height) < 1;
    return whole ? Rect{0, 0, screen.x, screen.y} : r;
}

float AlignFactor(HAlign a) {
    return a == HAlign::Left ? 0.0f : a == HAlign::Center ? 0.5f : 1.0f;
}

void DrawTextBox(const DrawText& t) {
    static const PageFontMetrics metrics;
    const auto spans = ParseMarkup(t.text, t.rich, t.bold, t.italic);
    const TextBox box{t.rect.width, t.rect.height, t.fontSize, t.minFontSize, t.bestFit, t.wrap, t.language};
    const TextBlock block = FitText(spans, box, metrics);
    const float x = t.rect.x + (t.rect.width - static_cast<float>(block.width)) * AlignFactor(t.hAlign);
    float y = t.rect.y;
    if (t.vAlign == VAlign::Middle) y += (t.rect.height - static_cast<float>(block.height)) / 2;
    else if (t.vAlign == VAlign::Bottom) y += t.rect.height - static_cast<float>(block.height);
    const float skip = static_cast<float>(metrics.LineSkip(block.size));
    for (const TextLine& line : block.lines) {
        const float lineX = x + static_cast<float>(block.width - line.width) * AlignFactor(t.hAlign);
        for (const TextRun& run : line.runs)
            karvo_js_run(run.text.c_str(), static_cast<int>(run.face), block.size, lineX + static_cast<float>(run.x), y,
                         t.color.r, t.color.g, t.color.b, t.color.a, t.language.c_str());
        y += skip;
    }
}
}  // namespace

void WebAudio::Play(int channel, const std::string& clip, bool loop, float volume) {
    karvo_js_play(channel, clip.c_str(), loop ? 1 : 0, volume);
}

void WebAudio::Stop(int channel) {
    karvo_js_stop(channel);
}

bool WebAudio::IsPlaying(int channel) const {
    return karvo_js_playing(channel) != 0;
}

WebBackend::WebBackend() = default;

void WebBackend::Resize(float width, float height, float ratio) {
    if (width < 1 || height < 1 || !(ratio > 0)) return;
    screen = {width, height};
    pixelRatio = ratio;
    sizeChanged = true;
}

void WebBackend::QueueTouch(TouchPhase phase, float x, float y, int finger) {
    touches.push_back({finger, phase, {x * pixelRatio, screen.y - y * pixelRatio}});
}

double WebBackend::BeginFrame(Input& input, bool, double) {
    input.touches.insert(input.touches.end(), touches.begin(), touches.end());
    input.keysDown.insert(input.keysDown.end(), keys.begin(), keys.end());
    touches.clear();
    keys.clear();
    reducedMotion = karvo_js_reduced_motion() != 0;
    const double now = karvo_js_now();
    double dt = fixedStep > 0 ? fixedStep : (lastNow < 0 ? 0 : now - lastNow);
    lastNow = now;
    // A tab that slept (hidden, or no frame while nothing moved) resumes where it was.
    return std::clamp(dt, 0.0, 0.1);
}

void WebBackend::Draw(const DrawList& list) {
    // A still screen draws nothing: the canvas keeps the last picture.
    if (!sizeChanged && list == lastDrawn) return;
    sizeChanged = false;
    lastDrawn = list;
    karvo_js_begin(list.clear.r, list.clear.g, list.clear.b, list.clear.a);
    for (const DrawCommand& command : list.commands) {
        if (const auto* r = std::get_if<DrawRect>(&command)) {
            const Rect at = Widened(r->rect, list.picture, screen);
            karvo_js_rect(at.x, at.y, at.width, at.height, r->color.r, r->color.g, r->color.b, r->color.a, r->radius);
        } else if (const auto* t = std::get_if<DrawText>(&command)) {
            DrawTextBox(*t);
        }
    }
}

bool WebBackend::CaptureScreen(const std::filesystem::path& file, std::string& error) {
    if (karvo_js_capture(file.string().c_str())) return true;
    error = "the canvas could not be written to " + file.string();
    return false;
}

void WebBackend::SetScreenNeverSleeps(bool never) {
    karvo_js_keep_awake(never ? 1 : 0);
}

void WebBackend::SetFixedStep(double seconds) {
    fixedStep = seconds > 0 ? seconds : 0;
    if (fixedStep == 0) lastNow = karvo_js_now();
}

}  // namespace engine
