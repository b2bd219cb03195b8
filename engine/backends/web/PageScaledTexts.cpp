#include "engine/backends/web/PageScaledTexts.h"

#include <cmath>
#include <utility>

namespace engine {

namespace {

// A text drawn larger than this from a smaller one would show its lines set for the smaller box
// (best fit, wraps) for too long; smaller ones the same.
constexpr float MaxScale = 1.25f;

template <typename T>
void Append(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The face, the way it fits its box and its alignment.
void AppendStyle(std::string& key, const DrawText& t) {
    key += static_cast<char>((t.bold ? 1 : 0) | (t.italic ? 2 : 0) | (t.rich ? 4 : 0) | (t.bestFit ? 8 : 0) |
                             (t.wrap ? 16 : 0));
    key += static_cast<char>(static_cast<int>(t.hAlign) * 3 + static_cast<int>(t.vAlign));
}

// What lays the text out, bit for bit (not where it is or its colour).
std::string Look(const DrawText& t) {
    std::string key;
    key.reserve(20 + t.language.size() + t.text.size());
    for (float v : {t.rect.width, t.rect.height, t.fontSize, t.minFontSize}) Append(key, v);
    AppendStyle(key, t);
    key += t.language;
    key += '\0';
    key += t.text;
    return key;
}

// The same for every size of a text whose box scales with it; without the text, for any text of
// that style.
std::string Shape(const DrawText& t, bool withText) {
    std::string key;
    key.reserve(16 + t.language.size() + t.text.size());
    for (float v : {t.minFontSize, t.rect.width, t.rect.height}) Append(key, static_cast<int>(std::lround(v / t.fontSize * 256)));
    AppendStyle(key, t);
    key += t.language;
    if (withText) {
        key += '\0';
        key += t.text;
    }
    return key;
}

bool Near(float scale) {
    return scale <= MaxScale && scale >= 1 / MaxScale;
}

}  // namespace

PageScaledTexts::Choice PageScaledTexts::Find(const DrawText& t) {
    if (!std::isfinite(t.rect.x + t.rect.y + t.rect.width + t.rect.height + t.fontSize + t.minFontSize) || !(t.fontSize > 0))
        return {&t, 1};
    std::string look = Look(t);
    // Asked for again right after it was drawn scaled: it has come to rest.
    if (scaledBefore.contains(look)) {
        Laid(t);
        return {&t, 1};
    }
    const std::string shape = Shape(t, true);
    if (auto it = largest.find(shape); it != largest.end()) {
        const DrawText& known = it->second;
        if (known.fontSize == t.fontSize && known.rect.width == t.rect.width && known.rect.height == t.rect.height &&
            known.minFontSize == t.minFontSize)
            return {&t, 1};
        const float scale = t.fontSize / known.fontSize;
        if (scale <= MaxScale) {
            scaled.insert(std::move(look));
            return {&known, scale};
        }
    } else if (auto style = latest.find(Shape(t, false)); style != latest.end()) {
        const float size = style->second.fontSize, scale = t.fontSize / size;
        if (Near(scale) && scale != 1) {
            made = t;
            made.fontSize = size;
            made.minFontSize /= scale;
            made.rect.width /= scale;
            made.rect.height /= scale;
            Laid(made);
            scaled.insert(std::move(look));
            // Not looked up again by its shape: rounding may file the smaller copy under another.
            return {&made, scale};
        }
    }
    Laid(t);
    return {&t, 1};
}

void PageScaledTexts::Laid(const DrawText& t) {
    // Bounded: a text changing every frame (a counter) would fill them. The ones in use come back.
    if (largest.size() >= maxKept) largest.clear();
    if (latest.size() >= maxKept) latest.clear();
    auto [it, added] = largest.try_emplace(Shape(t, true), t);
    if (!added && it->second.fontSize < t.fontSize) it->second = t;
    latest.insert_or_assign(Shape(t, false), t);
}

void PageScaledTexts::BeginFrame() {
    scaledBefore = std::move(scaled);
    scaled.clear();
}

void PageScaledTexts::Clear() {
    largest.clear();
    latest.clear();
    scaled.clear();
    scaledBefore.clear();
}

}  // namespace engine
