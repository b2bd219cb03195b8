#include "engine/backends/web/WebBackend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "engine/core/AccessJson.h"
#include "engine/core/DrawDamage.h"
#include "engine/text/TextDirection.h"
#include "engine/text/TextLayout.h"

// The page's side of each call lives in web/karvo.js, as Module.karvo.
EM_JS(double, karvo_js_now, (), { return performance.now() / 1000; });
EM_JS(void, karvo_js_begin, (float r, float g, float b, float a, int fill), { Module.karvo.begin(r, g, b, a, fill != 0); });
EM_JS(void, karvo_js_edge, (float r, float g, float b), { Module.karvo.edge(r, g, b); });
EM_JS(void, karvo_js_clip, (int x, int y, int w, int h, float r, float g, float b, float a, int fill),
      { Module.karvo.clip(x, y, w, h, r, g, b, a, fill != 0); });
EM_JS(void, karvo_js_unclip, (), { Module.karvo.unclip(); });
EM_JS(void, karvo_js_rect, (float x, float y, float w, float h, float r, float g, float b, float a, float radius),
      { Module.karvo.rect(x, y, w, h, r, g, b, a, radius); });
EM_JS(void, karvo_js_run,
      (const char* text, int face, int size, float x, float y, float r, float g, float b, float a, const char* language,
       int rtl),
      { Module.karvo.run(UTF8ToString(text), face, size, x, y, r, g, b, a, UTF8ToString(language), rtl != 0); });
EM_JS(void, karvo_js_scale, (float s, float x, float y), { Module.karvo.scale(s, x, y); });
EM_JS(int, karvo_js_width, (const char* text, int face, int size, const char* language),
      { return Module.karvo.width(UTF8ToString(text), face, size, UTF8ToString(language)); });
EM_JS(int, karvo_js_height, (int size), { return Module.karvo.height(size); });
EM_JS(int, karvo_js_line_skip, (int size), { return Module.karvo.lineSkip(size); });
EM_JS(int, karvo_js_capture, (const char* file), { return Module.karvo.capture(UTF8ToString(file)); });
EM_JS(void, karvo_js_play, (int channel, const char* clip, int loop, float volume),
      { Module.karvo.play(channel, UTF8ToString(clip), loop != 0, volume); });
EM_JS(void, karvo_js_stop, (int channel), { Module.karvo.stop(channel); });
EM_JS(int, karvo_js_playing, (int channel), { return Module.karvo.playing(channel) ? 1 : 0; });
// The query is made once and its answer kept; its change events follow the system's setting (asked
// at every frame, `matches` would be worked out again each time).
EM_JS(int, karvo_js_reduced_motion, (), {
    if (!window.matchMedia) return 0;
    if (!Module.karvoMotionQuery) {
        const query = (Module.karvoMotionQuery = window.matchMedia('(prefers-reduced-motion: reduce)'));
        Module.karvoReducedMotion = query.matches;
        const changed = () => { Module.karvoReducedMotion = query.matches; };
        if (query.addEventListener) query.addEventListener('change', changed);
        else if (query.addListener) query.addListener(changed);
    }
    return Module.karvoReducedMotion ? 1 : 0;
});
EM_JS(void, karvo_js_keep_awake, (int on), { Module.karvo.keepAwake(on != 0); });
EM_JS(void, karvo_js_access, (const char* json), { Module.karvo.access(JSON.parse(UTF8ToString(json))); });
// One node of the tree the page holds, changed (states: checked 1, expanded 2, selected 4, disabled 8,
// focused 16); the page shows the changes when they are all given.
EM_JS(void, karvo_js_access_node,
      (int index, const char* id, const char* role, const char* name, const char* value, float x, float y, float w,
       float h, int parent, int states),
      {
          Module.karvo.accessNode(index, UTF8ToString(id), UTF8ToString(role), UTF8ToString(name), UTF8ToString(value), x,
                                  y, w, h, parent, states);
      });
EM_JS(void, karvo_js_access_changed, (), { Module.karvo.accessChanged(); });
EM_JS(void, karvo_js_announce, (const char* text), { Module.karvo.announce(UTF8ToString(text)); });

namespace engine {

// The page measures with the same fonts it draws with, its language's own face first; the shipped
// texts break where the desktop breaks them, any other text by the layout's built-in rules.
class PageFontMetrics final : public FontMetrics {
public:
    std::vector<size_t> LineBreaks(std::string_view paragraph, std::string_view language) const override {
        if (const auto* known = breaks.Find(language, paragraph)) return *known;
        return RuleLineBreaks(paragraph);
    }
    int Width(FontFace face, int size, std::string_view text, std::string_view language) const override {
        return karvo_js_width(std::string(text).c_str(), static_cast<int>(face), size, std::string(language).c_str());
    }
    int Height(int size) const override { return karvo_js_height(size); }
    int LineSkip(int size) const override { return karvo_js_line_skip(size); }

    PageLineBreaks breaks;
};

namespace {

// A phone's screen is taller (or, on its side, wider) than the game's picture: what covers the whole
// picture (the backdrop, a dimmed layer under a dialog) covers the whole screen, so no band shows.
Rect Widened(const Rect& r, const Rect& picture, Vec2 screen) {
    const bool whole = std::abs(r.x - picture.x) < 1 && std::abs(r.y - picture.y) < 1 &&
                       std::abs(r.width - picture.width) < 1 && std::abs(r.height - picture.height) < 1;
    return whole ? Rect{0, 0, screen.x, screen.y} : r;
}

// Chromium smooths the edge of a rounded rectangle that a clip cuts otherwise than that of a whole
// one, so a part repainted alone must hold each rounded rectangle it paints whole, or lie inside
// its solid middle: parts grow until they do (the whole screen, past a few rounds).
std::vector<PixelRect> HoldingWholeShapes(std::vector<PixelRect> parts, const DrawList& list, int width, int height) {
    const PixelRect whole{0, 0, width, height};
    for (int round = 0; round < 8; ++round) {
        bool grew = false;
        for (PixelRect& part : parts) {
            for (size_t i = LastCovering(list, part).value_or(0); i < list.commands.size(); ++i) {
                const auto* r = std::get_if<DrawRect>(&list.commands[i]);
                if (!r || !(r->radius > 0.5f)) continue;
                const PixelRect b = PaintedBounds(*r);
                if (!b.Intersects(part) || FillsWhole(*r, part)) continue;
                // The canvas's own edge cuts a whole repaint's shapes too.
                const int x0 = std::max(0, std::min(part.x, b.x)), y0 = std::max(0, std::min(part.y, b.y));
                const int x1 = std::min(width, std::max(part.x + part.width, b.x + b.width));
                const int y1 = std::min(height, std::max(part.y + part.height, b.y + b.height));
                const PixelRect grown{x0, y0, x1 - x0, y1 - y0};
                if (grown == part) continue;
                part = grown;
                grew = true;
            }
        }
        if (!grew) return parts;
        parts = CoverParts(parts, width, height);
        if (parts.size() == 1 && parts.front() == whole) return parts;
    }
    return {whole};
}

float AlignFactor(HAlign a) {
    return a == HAlign::Left ? 0.0f : a == HAlign::Center ? 0.5f : 1.0f;
}

void DrawTextBox(const DrawText& t, const TextBlock& block, const PageFontMetrics& metrics) {
    // As on the desktop: a right-to-left paragraph starts from the right, so its left-aligned lines
    // sit at the right, and the browser orders each run from the right (its "!" at the left end).
    const bool rtl = StartsRightToLeft(t.text);
    HAlign align = t.hAlign;
    if (rtl && align != HAlign::Center) align = align == HAlign::Left ? HAlign::Right : HAlign::Left;
    const float x = t.rect.x + (t.rect.width - static_cast<float>(block.width)) * AlignFactor(align);
    float y = t.rect.y;
    if (t.vAlign == VAlign::Middle) y += (t.rect.height - static_cast<float>(block.height)) / 2;
    else if (t.vAlign == VAlign::Bottom) y += t.rect.height - static_cast<float>(block.height);
    const float skip = static_cast<float>(metrics.LineSkip(block.size));
    for (const TextLine& line : block.lines) {
        const float lineX = x + static_cast<float>(block.width - line.width) * AlignFactor(align);
        for (const TextRun& run : line.runs) {
            // Runs of one face follow each other from the right in a right-to-left line.
            const int runX = rtl ? line.width - run.x - run.width : run.x;
            karvo_js_run(run.text.c_str(), static_cast<int>(run.face), block.size, lineX + static_cast<float>(runX), y,
                         t.color.r, t.color.g, t.color.b, t.color.a, t.language.c_str(), rtl ? 1 : 0);
        }
        y += skip;
    }
}
}  // namespace

void WebBackend::PaintCommand(const DrawCommand& command) {
    if (const auto* r = std::get_if<DrawRect>(&command)) {
        karvo_js_rect(r->rect.x, r->rect.y, r->rect.width, r->rect.height, r->color.r, r->color.g, r->color.b, r->color.a,
                      r->radius);
        return;
    }
    const auto& t = std::get<DrawText>(command);
    const PageScaledTexts::Choice choice = scaledTexts.Find(t);
    if (choice.laidOut == &t) {
        DrawTextBox(t, blocks.Get(t, *metrics), *metrics);
        return;
    }
    // Laid out before at another size: drawn scaled from the box's corner, in the text's colour.
    DrawText from = *choice.laidOut;
    from.rect.x = from.rect.y = 0;
    from.color = t.color;
    karvo_js_scale(choice.scale, t.rect.x, t.rect.y);
    DrawTextBox(from, blocks.Get(*choice.laidOut, *metrics), *metrics);
    karvo_js_scale(1, 0, 0);
    paintAgain.push_back(PaintedBounds(command));
}

bool WebBackend::MeasureText(const DrawText& t, float& size, bool& fits) const {
    // The same metrics (and line breaks) as drawing, so the size measured is the size drawn.
    const TextBlock& block = blocks.Get(t, *metrics);
    size = static_cast<float>(block.size);
    fits = block.fits;
    return true;
}

void WebAudio::Play(int channel, const std::string& clip, bool loop, float volume) {
    karvo_js_play(channel, clip.c_str(), loop ? 1 : 0, volume);
}

void WebAudio::Stop(int channel) {
    karvo_js_stop(channel);
}

bool WebAudio::IsPlaying(int channel) const {
    return karvo_js_playing(channel) != 0;
}

WebBackend::WebBackend() : metrics(std::make_unique<PageFontMetrics>()) {}
WebBackend::~WebBackend() = default;

void WebBackend::SetLineBreaks(PageLineBreaks breaks) {
    metrics->breaks = std::move(breaks);
    blocks.Clear();
}

void WebBackend::Resize(float width, float height, float ratio) {
    if (width < 1 || height < 1 || !(ratio > 0)) return;
    screen = {width, height};
    pixelRatio = ratio;
    sizeChanged = true;
    // The page asks again after a face loaded: its measurements may have changed.
    blocks.Clear();
    scaledTexts.Clear();
    paintAgain.clear();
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
    DrawList onScreen = list;
    for (DrawCommand& command : onScreen.commands)
        if (auto* r = std::get_if<DrawRect>(&command)) r->rect = Widened(r->rect, list.picture, screen);
    // The canvas keeps its pixels: a still screen draws nothing, a moving one only what changed.
    const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
    std::vector<PixelRect> parts;
    if (sizeChanged) {
        parts = {{0, 0, width, height}};
    } else {
        parts = Damage(lastDrawn, onScreen, width, height);
        // Where the last frame drew texts scaled: they may have come to rest at their own size.
        if (!paintAgain.empty()) {
            parts.insert(parts.end(), paintAgain.begin(), paintAgain.end());
            parts = CoverParts(parts, width, height);
        }
        parts = HoldingWholeShapes(std::move(parts), onScreen, width, height);
    }
    paintAgain.clear();
    if (parts.empty()) return;
    sizeChanged = false;
    scaledTexts.BeginFrame();
    lastDrawn = std::move(onScreen);
    // What the layers over the whole screen make together: the page's bands beside the canvas (a
    // notch's, a home bar's) take it, so a dimmed dialog dims them too.
    Color edge = lastDrawn.clear;
    for (const DrawCommand& command : lastDrawn.commands)
        if (const auto* r = std::get_if<DrawRect>(&command);
            r && r->rect.x <= 0 && r->rect.y <= 0 && r->rect.width >= screen.x && r->rect.height >= screen.y && r->radius <= 0) {
            const float a = std::clamp(r->color.a, 0.0f, 1.0f);
            edge = {edge.r + (r->color.r - edge.r) * a, edge.g + (r->color.g - edge.g) * a, edge.b + (r->color.b - edge.b) * a, 1};
        }
    karvo_js_edge(edge.r, edge.g, edge.b);
    if (parts.size() == 1 && parts.front() == PixelRect{0, 0, width, height}) {
        PaintAll();
        return;
    }
    const Color& clear = lastDrawn.clear;
    // Each part looks at every command: their bounds are found once.
    std::vector<PixelRect> bounds;
    bounds.reserve(lastDrawn.commands.size());
    for (const DrawCommand& command : lastDrawn.commands) bounds.push_back(PaintedBounds(command));
    for (const PixelRect& part : parts) {
        // Most parts lie under the board or a panel: what that covers needs no painting.
        const std::optional<size_t> covering = LastCovering(lastDrawn, part);
        karvo_js_clip(part.x, part.y, part.width, part.height, clear.r, clear.g, clear.b, clear.a, covering ? 0 : 1);
        for (size_t i = covering.value_or(0); i < lastDrawn.commands.size(); ++i)
            if (bounds[i].Intersects(part)) PaintCommand(lastDrawn.commands[i]);
        karvo_js_unclip();
    }
}

void WebBackend::PaintAll() {
    const Color& clear = lastDrawn.clear;
    // The backdrop covers the whole canvas: filling it with the clear colour first is wasted work.
    const std::optional<size_t> covering =
        LastCovering(lastDrawn, {0, 0, static_cast<int>(screen.x), static_cast<int>(screen.y)});
    karvo_js_begin(clear.r, clear.g, clear.b, clear.a, covering ? 0 : 1);
    for (size_t i = covering.value_or(0); i < lastDrawn.commands.size(); ++i) PaintCommand(lastDrawn.commands[i]);
}

void WebBackend::Repaint() {
    if (!sizeChanged) PaintAll();
}

bool WebBackend::CaptureScreen(const std::filesystem::path& file, std::string& error) {
    if (karvo_js_capture(file.string().c_str())) return true;
    error = "the canvas could not be written to " + file.string();
    return false;
}

void WebBackend::SetScreenNeverSleeps(bool never) {
    karvo_js_keep_awake(never ? 1 : 0);
}

void WebBackend::UpdateAccessibility(const AccessTree& tree) {
    // A step of a slide changes a few nodes: only those go to the page, which keeps the rest, each
    // in one call rather than a JSON text to write and read back.
    std::optional<std::vector<size_t>> changed;
    if (accessSent && accessRatio == pixelRatio) changed = AccessChangedNodes(sentAccess, tree);
    if (changed) {
        if (changed->empty()) return;
        const float k = pixelRatio > 0 ? pixelRatio : 1;
        for (const size_t i : *changed) {
            const AccessNode& n = tree.nodes[i];
            const int states = (n.checked ? 1 : 0) | (n.expanded ? 2 : 0) | (n.selected ? 4 : 0) | (n.disabled ? 8 : 0) |
                               (n.focused ? 16 : 0);
            karvo_js_access_node(static_cast<int>(i), n.id.c_str(), AccessRoleName(n.role), n.name.c_str(), n.value.c_str(),
                                 n.rect.x / k, n.rect.y / k, n.rect.width / k, n.rect.height / k, n.parent, states);
        }
        karvo_js_access_changed();
    } else {
        const nlohmann::json page{{"language", tree.language}, {"nodes", AccessNodesJson(tree, pixelRatio)}};
        karvo_js_access(page.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    }
    sentAccess = tree;
    accessSent = true;
    accessRatio = pixelRatio;
}

void WebBackend::Announce(const std::string& text) {
    karvo_js_announce(text.c_str());
}

void WebBackend::SetFixedStep(double seconds) {
    fixedStep = seconds > 0 ? seconds : 0;
    if (fixedStep == 0) lastNow = karvo_js_now();
}

}  // namespace engine
