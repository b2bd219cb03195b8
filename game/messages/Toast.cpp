/*
 * Passes the text on to SSTools with place and duration fixed, so callers choose neither.
 */
#include "game/messages/Toast.h"

#include "game/messages/SSTools.h"

namespace game {

void Toast::ShowMessage(engine::Engine& engine, const std::string& msg) {
    SSTools::ShowMessage(engine, msg, SSTools::Position::bottom, SSTools::Time::threeSecond);
}

}  // namespace game
