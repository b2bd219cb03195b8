/*
 * Turns the preference store's pending notice into a translated toast that ends with the path of
 * the folder concerned.
 */
#include "game/messages/StoreNotes.h"

#include "engine/runtime/Engine.h"
#include "engine/prefs/PrefsPath.h"
#include "game/messages/Toast.h"
#include "game/text/GameMultiLang.h"

namespace game {

const char* StoreNoteKey(engine::StoreProblem problem) {
    switch (problem) {
        case engine::StoreProblem::SetAside: return "NOTE_DATA_SET_ASIDE";
        case engine::StoreProblem::CannotRead: return "NOTE_DATA_UNREADABLE";
        case engine::StoreProblem::ReadOnly: return "NOTE_DATA_READ_ONLY";
        case engine::StoreProblem::DiskFull: return "NOTE_DATA_DISK_FULL";
        case engine::StoreProblem::CannotWrite: return "NOTE_DATA_NOT_SAVED";
        case engine::StoreProblem::HeldByOther: return "NOTE_DATA_HELD";
        case engine::StoreProblem::TooLarge: return "NOTE_DATA_TOO_LARGE";
    }
    // Reached just by a value outside the listed problems, which then gets the same note as
    // CannotWrite.
    return "NOTE_DATA_NOT_SAVED";
}

void ShowStoreNotice(engine::Engine& engine) {
    // An empty result means there is nothing to tell, so no text is looked up and no toast is
    // made.
    auto notice = engine.Prefs().TakeNotice();
    if (!notice) return;
    Toast::ShowMessage(engine, GameMultiLang::GetTraduction(StoreNoteKey(notice->problem)) + engine::PathForNote(notice->folder));
}

}  // namespace game
