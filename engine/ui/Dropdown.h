#pragma once
// A drop-down list: options, the selected index, value-changed bindings from scene data and
// listeners added at run time. Pressing it opens the list of options over the screen; picking one
// selects it. The rich kind differs only in rendering its captions with markup.
#include <functional>
#include <optional>

#include "engine/core/Binding.h"
#include "engine/ui/Label.h"

namespace engine {



class Dropdown : public Component {
public:
    std::vector<std::string> options;
    int value = 0;
    bool interactable = true;
    // The label that shows the selected option's caption.
    Label* captionText = nullptr;
    IntEvent onValueChanged;
    // The language each option is written in, when they differ (a chooser naming each language in
    // its own); an option past its end is in the language of the game's texts.
    std::vector<std::string> optionLanguages;

    virtual bool IsRich() const { return false; }
    int Value() const { return value; }
    std::string OptionLanguage(int index, std::string_view shown) const;
    // Sets optionLanguages and the caption's language to match.
    void SetOptionLanguages(std::vector<std::string> languages);
    // Selects an option and, if the index changed, tells the bindings and listeners.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    int AddListener(std::function<void(int)> listener);
    void RemoveListener(int id);
    void RemoveAllListeners();
    size_t ListenerCount() const { return listeners.size(); }

    bool expanded = false;
    // The first option the open list shows, when it is longer than the screen.
    int firstShown = 0;
    // Opens the list, scrolled to show the selected option, or closes it.
    bool Press();

    bool TakesTaps() const override { return true; }
    void Tap() override { Press(); }
    // While open, the list draws over everything and takes the next touch: a tap on an option
    // selects it, a drag scrolls the list, a touch anywhere else closes it.
    bool HasOverlay() const override { return expanded; }
    void AppendOverlay(OverlayContext& context) const override;
    bool TakesNextTouch() const override { return expanded; }
    void NextTouch(TouchPhase phase, Vec2 reference, const Rect& own) override;
    // A list let go of while moving glides on, slowing down, until it stops or a touch holds it.
    bool Animating() const override { return expanded && fling.has_value(); }
    void Animate(float seconds) override;
    // While open: Up and Down move the marked option, Enter or Space picks it.
    bool TakesKey(Key key) override;
    // A combo box; while open, its list of options follows it.
    void DescribeAccess(AccessContext& context) const override;
    void ActivateAccess(int option) override;
    // The option the keyboard marks in the open list.
    int highlighted = 0;

    void Awake() override;
    void Update() override;

    static void Describe(TypeBuilder<Dropdown>& t) {
        t.Field("options", &Dropdown::options)
            .Field("value", &Dropdown::value)
            .Field("interactable", &Dropdown::interactable)
            .Field("captionText", &Dropdown::captionText)
            .Field("onValueChanged", &Dropdown::onValueChanged);
    }

private:
    void RefreshCaption();
    std::string PlainCaption(const std::string& caption) const;
    // A finger that began on the open list.
    struct ListDrag {
        Vec2 start;
        int startFirst;
        bool moved;
        Vec2 last;              // where the finger was at the last move
        double lastTime = 0;    // and when, by the game clock
        float velocity = 0;     // rows a second, up toward the later rows
    };
    std::optional<ListDrag> drag;
    struct Fling {
        float first;     // the scroll position, in rows
        float velocity;  // rows a second
    };
    std::optional<Fling> fling;
    std::vector<std::pair<int, std::function<void(int)>>> listeners;
    int nextListenerId = 1;
};

class RichDropdown : public Dropdown {
public:
    bool IsRich() const override { return true; }
    static void Describe(TypeBuilder<RichDropdown>& t) { t.Inherit<Dropdown>(); }
};

}  // namespace engine
