#pragma once
// What a component may show on screen, catch of touches, animate and arrange. The frame loop asks
// every component the same questions, so a new control needs no change to the engine; the
// defaults answer "nothing".
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Accessibility.h"
#include "engine/core/DrawList.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"

namespace engine {

// Where a component is drawn this frame.
struct DrawContext {
    DrawList& list;
    Rect onScreen;       // the object's rectangle in screen pixels, y down, after its visual scale and offset
    float alpha = 1;     // the object's alpha times its parents'
    float pixelScale = 1;  // screen pixels per reference unit, the object's visual scale included
    // No text is drawn smaller than this many screen pixels (times the object's visual scale).
    float readableSize = 0;
    std::string_view language;  // of the texts shown now, for texts that don't name their own
};

// Drawn over everything else once the scene is drawn (an open drop-down list).
struct OverlayContext {
    DrawList& list;
    Rect control;  // the object's rectangle in reference units (y up)
    std::function<Rect(const Rect&)> toScreen;
    float screenScale = 1;
    float readableSize = 0;
    std::string_view language;
};

class ScreenElement {
public:
    virtual ~ScreenElement() = default;

    virtual void AppendDrawing(DrawContext&) const {}
    // True when the element draws over everything this frame (AppendOverlay follows).
    virtual bool HasOverlay() const { return false; }
    virtual void AppendOverlay(OverlayContext&) const {}

    // Whether a touch on the object stops here (the topmost catching object is what was touched).
    virtual bool CatchesTouches() const { return false; }
    // Whether a tap on the object, or on an object under it, goes to this component.
    virtual bool TakesTaps() const { return false; }
    virtual void Tap() {}
    // Whether Escape presses it: the control that closes its panel without doing anything.
    virtual bool CancelsPanel() const { return false; }
    // An element that takes the next touch wherever it lands (an open list): every phase of that
    // finger until it lifts, with the point and the object's rectangle in reference units.
    virtual bool TakesNextTouch() const { return false; }
    virtual void NextTouch(TouchPhase, Vec2, const Rect&) {}

    // An open element that takes the next touch also takes these keys first (arrows through a
    // list's options, Enter to pick one); true when it used the key.
    virtual bool TakesKey(Key) { return false; }

    // What a screen reader is told of the element: a component that stands for its object (a
    // control, a text, a board) adds its node to the context; the default adds nothing.
    virtual void DescribeAccess(AccessContext&) const {}
    // The text the element gives its object's name, or an enclosing control's (a label's text).
    virtual std::string AccessText() const { return {}; }
    // A name for its object that wins over what its labels say (an icon's meaning); empty: none.
    // `labels` are the texts of the object's labels in reading order.
    virtual std::string AccessName(const std::vector<std::string>&) const { return {}; }
    // A screen reader activated the element's node (`part` -1) or one of its parts.
    virtual void ActivateAccess(int) { Tap(); }

    virtual bool Animating() const { return false; }
    virtual void Animate(float) {}

    // Whether the component places its object's children itself; the engine then asks where each goes.
    virtual bool ArrangesChildren() const { return false; }
    virtual void BeginArrange(const Rect&) {}
    virtual Rect ChildRect(int, int, const Rect& fallback) const { return fallback; }
};

}  // namespace engine
