#include "game/messages/SSTools.h"

#include <algorithm>

#include "engine/runtime/Engine.h"
#include "engine/ui/Label.h"

namespace game {

namespace {
constexpr const char* TemplateName = "Message";
}

double SecondsOf(SSTools::Time time) {
    switch (time) {
        case SSTools::Time::oneSecond: return 1.0;
        case SSTools::Time::twoSecond: return 2.0;
        default: return 3.0;
    }
}

engine::Label* MessageLabel(const engine::GameObject& message) {
    engine::GameObject* box = message.Child(0);
    engine::GameObject* inner = box ? box->Child(0) : nullptr;
    engine::GameObject* holder = inner ? inner->Child(0) : nullptr;
    return holder ? holder->GetComponent<engine::Label>() : nullptr;
}

void SSTools::ShowMessage(engine::Engine& engine, const std::string& msg, Position position, Time time) {
    engine::GameObject* original = engine.GetResources().LoadTemplate(TemplateName);
    engine::Label* label = original ? MessageLabel(*original) : nullptr;
    if (!label) {
        engine.GetLog().Error(std::string("the template \"") + TemplateName +
                              "\" is missing or has no label under its box; message not shown: " + msg);
        return;
    }
    // The loaded template itself takes the text and place; each copy keeps them.
    label->SetText(msg);
    engine::GameObject* box = original->Child(0);
    SetPosition(box->Rect, position);
    // On a screen on its side the box keeps the template's place across the width (over the board,
    // clear of the buttons beside it).
    if (box->LandscapeRect) {
        const float across = box->LandscapeRect->anchorMin.x;
        SetPosition(*box->LandscapeRect, position);
        box->LandscapeRect->anchorMin.x = box->LandscapeRect->anchorMax.x = across;
    }
    engine::GameObject& clone = engine.Instantiate(*original);
    RemoveClone(engine, clone, time);
    engine.Announce(msg);
}

void SSTools::SetPosition(engine::RectTransform& rectTransform, Position position) {
    // The distance runs to the box's near edge, not its middle: the box stays clear of the row of
    // controls along the screen's edge.
    if (position == Position::top) {
        rectTransform.anchorMin = rectTransform.anchorMax = {0.5f, 1};
        rectTransform.pivot = {0.5f, 1};
        rectTransform.anchoredPosition = {0.5f, -100};
    } else {
        rectTransform.anchorMin = rectTransform.anchorMax = {0.5f, 0};
        rectTransform.pivot = {0.5f, 0};
        rectTransform.anchoredPosition = {0.5f, 200};
    }
}

void SSTools::RemoveClone(engine::Engine& engine, engine::GameObject& clone, Time time) {
    engine.Destroy(clone, SecondsOf(time));
}

std::vector<std::string> SSTools::ShownMessages(engine::Engine& engine) {
    std::vector<std::string> out;
    const engine::GameObject* original = engine.GetResources().LoadTemplate(TemplateName);
    if (!original) return out;
    for (engine::GameObject* root : engine.Roots()) {
        if (root->Name != original->Name || root->IsDestroyed() || !root->ActiveInHierarchy()) continue;
        if (engine::Label* label = MessageLabel(*root)) out.push_back(label->text);
    }
    return out;
}

std::vector<engine::GameObject*> SSTools::HideMessages(engine::Engine& engine) {
    std::vector<engine::GameObject*> hidden;
    const engine::GameObject* original = engine.GetResources().LoadTemplate(TemplateName);
    if (!original) return hidden;
    for (engine::GameObject* root : engine.Roots()) {
        if (root->Name != original->Name || root->IsDestroyed() || !root->ActiveSelf()) continue;
        root->SetActive(false);
        hidden.push_back(root);
    }
    return hidden;
}

void SSTools::ShowAgain(engine::Engine& engine, const std::vector<engine::GameObject*>& hidden) {
    // A message whose time ran out meanwhile is gone: only those still among the roots come back.
    for (engine::GameObject* root : engine.Roots())
        if (!root->IsDestroyed() && std::find(hidden.begin(), hidden.end(), root) != hidden.end()) root->SetActive(true);
}

}  // namespace game
