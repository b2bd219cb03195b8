/*
 * Keeps a drop-down's chosen value, its caption and its open list in step. Taps, keys and screen
 * reader actions end in Press or SetValue; SetValue stores the index through
 * SetValueWithoutNotify, which refreshes the caption, and then tells bindings and listeners. While
 * the list is open, highlighted and firstShown track the marked option and the scroll position,
 * apart from value until a choice is made.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/runtime/Engine.h"
#include "engine/ui/DropdownList.h"
#include "engine/ui/Label.h"

namespace engine {

void Dropdown::Awake() {
    RefreshCaption();
}

void Dropdown::Update() {
    // Switching interactable off while the list is open closes it at the next update.
    if (!interactable && expanded) expanded = false;
}

void Dropdown::RefreshCaption() {
    // A value outside the options leaves the caption as it was.
    if (captionText && value >= 0 && value < static_cast<int>(options.size())) {
        captionText->text = options[static_cast<size_t>(value)];
        captionText->language = OptionLanguage(value, {});
    }
}

std::string Dropdown::OptionLanguage(int index, std::string_view shown) const {
    if (index >= 0 && index < static_cast<int>(optionLanguages.size()) && !optionLanguages[static_cast<size_t>(index)].empty())
        return optionLanguages[static_cast<size_t>(index)];
    return std::string(shown);
}

void Dropdown::SetOptionLanguages(std::vector<std::string> languages) {
    optionLanguages = std::move(languages);
    RefreshCaption();
}

void Dropdown::SetValueWithoutNotify(int index) {
    // With no options the value becomes 0, which is then no valid index, so readers of value check
    // the range themselves.
    if (options.empty()) index = 0;
    else index = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    value = index;
    RefreshCaption();
}

void Dropdown::SetValue(int index) {
    const int before = value;
    SetValueWithoutNotify(index);
    // The comparison comes after clamping: with three options and value 2, SetValue(5) ends at 2
    // again and notifies nobody.
    if (value == before) return;
    Log* log = gameObject().GetEngine() ? &engine().GetLog() : nullptr;
    InvokeBindings(onValueChanged.bindings, value, log);
    // A listener may remove listeners; run over a copy.
    auto current = listeners;
    for (auto& [id, listener] : current) {
        try {
            // The member is read for each call, so if a listener sets another value, those after
            // it get the new one. An exception stops neither the loop nor the caller.
            listener(value);
        } catch (const std::exception& e) {
            if (log) log->Error("drop-down listener on '" + gameObject().Path() + "' threw: " + e.what());
        } catch (...) {
            if (log) log->Error("drop-down listener on '" + gameObject().Path() + "' threw");
        }
    }
}

int Dropdown::AddListener(std::function<void(int)> listener) {
    listeners.emplace_back(nextListenerId, std::move(listener));
    return nextListenerId++;
}

void Dropdown::RemoveListener(int id) {
    std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
}

void Dropdown::RemoveAllListeners() {
    listeners.clear();
}

bool Dropdown::Press() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    expanded = !expanded;
    if (expanded) {
        const Rect control = engine().WorldRect(gameObject());
        // Opens with the chosen option near the middle: value 10 with 5 rows asks for first row 8,
        // before clamping to the list's range.
        firstShown = ClampFirstShown(*this, control, value - PlaceDropdownList(*this, control).rows / 2);
        highlighted = value;
    }
    return true;
}

bool Dropdown::TakesKey(Key key) {
    if (!expanded || options.empty()) return false;
    if (key == Key::Up || key == Key::Down) {
        const int n = static_cast<int>(options.size());
        highlighted = std::clamp(highlighted + (key == Key::Down ? 1 : -1), 0, n - 1);
        // The marked option stays in sight.
        const Rect control = engine().WorldRect(gameObject());
        const int rows = PlaceDropdownList(*this, control).rows;
        const int first = ClampFirstShown(*this, control, firstShown);
        // Scrolls just far enough: with rows 4 to 8 shown, moving to 9 makes 5 the first row.
        if (highlighted < first) firstShown = highlighted;
        else if (highlighted >= first + rows) firstShown = highlighted - rows + 1;
        firstShown = ClampFirstShown(*this, control, firstShown);
        return true;
    }
    if (key == Key::Enter || key == Key::Space) {
        // The list closes before SetValue, so bindings and listeners already see it closed.
        expanded = false;
        SetValue(std::clamp(highlighted, 0, static_cast<int>(options.size()) - 1));
        return true;
    }
    return false;
}

void Dropdown::DescribeAccess(AccessContext& context) const {
    AccessNode box;
    box.role = AccessRole::ComboBox;
    box.name = context.Name();
    if (value >= 0 && value < static_cast<int>(options.size())) box.value = PlainCaption(options[static_cast<size_t>(value)]);
    box.rect = context.onScreen;
    box.expanded = expanded;
    box.disabled = !interactable;
    const int self = context.Add(std::move(box));
    context.coversChildren = true;
    if (!expanded) return;
    // Without an engine there is no world rectangle to ask for, so an empty one stands in.
    const Rect control = gameObject().GetEngine() ? engine().WorldRect(gameObject()) : Rect{};
    AccessNode list;
    list.id = context.id + "#list";
    list.role = AccessRole::ListBox;
    // The box was moved into the context, so its name is read back from the stored node.
    list.name = context.nodes[static_cast<size_t>(self)].name;
    list.rect = context.toScreen ? context.toScreen(DropdownListRect(*this, control)) : Rect{};
    list.parent = self;
    const int listIndex = context.Add(std::move(list));
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        AccessNode option;
        // The suffix is the option's index, counted from 0 as in ActivateAccess.
        option.id = context.id + "#" + std::to_string(i);
        option.role = AccessRole::Option;
        option.name = PlainCaption(options[static_cast<size_t>(i)]);
        const Rect row = DropdownOptionRect(*this, control, i);
        // Rows scrolled out of the list are still options to a reader, with no place on screen.
        option.rect = row.width > 0 && context.toScreen ? context.toScreen(row) : Rect{};
        option.selected = i == value;
        option.focused = i == highlighted;
        option.parent = listIndex;
        context.Add(std::move(option));
    }
}

void Dropdown::ActivateAccess(int option) {
    // A negative option means the control itself, which opens or closes the list.
    if (option < 0) {
        Press();
        return;
    }
    if (!interactable || option >= static_cast<int>(options.size())) return;
    expanded = false;
    SetValue(option);
}

std::string Dropdown::PlainCaption(const std::string& caption) const {
    if (!IsRich()) return caption;
    // A temporary RichLabel turns a rich caption into the text a reader gets, by the same rules as
    // a rich label.
    RichLabel rich;
    rich.text = caption;
    return rich.AccessText();
}

}  // namespace engine
