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
    if (!interactable && expanded) expanded = false;
}

void Dropdown::RefreshCaption() {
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
    if (options.empty()) index = 0;
    else index = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    value = index;
    RefreshCaption();
}

void Dropdown::SetValue(int index) {
    const int before = value;
    SetValueWithoutNotify(index);
    if (value == before) return;
    Log* log = gameObject().GetEngine() ? &engine().GetLog() : nullptr;
    InvokeBindings(onValueChanged.bindings, value, log);
    // A listener may remove listeners; run over a copy.
    auto current = listeners;
    for (auto& [id, listener] : current) {
        try {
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
        firstShown = ClampFirstShown(*this, control, value - PlaceDropdownList(*this, control).rows / 2);
    }
    return true;
}

}  // namespace engine
