#pragma once
// The server reads the replay format the game writes (game/replay): the same codec and bounds.
#include "game/replay/Replay.h"

namespace server {

using game::replay::Board;
using game::replay::KnownVersions;
using game::replay::MaxMoves;
using game::replay::MaxPurchases;
using game::replay::ParseReplay;
using game::replay::Purchase;
using game::replay::Replay;
using game::replay::ReplayError;
using game::replay::ReplayToJson;

}  // namespace server
