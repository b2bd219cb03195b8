#pragma once
// The API's routes on a cpp-httplib server, JSON in and out:
//   POST /v1/players, POST /v1/games, GET /v1/leaderboard, GET /v1/players/me.
// Every answer with an error status carries {"error": {"code", "message"}}, those httplib makes
// itself (404, 413 past the body limit, 400 for an unreadable request) included.
#include <httplib.h>

#include "server/ScoreService.h"

namespace server {

void AddRoutes(httplib::Server& http, ScoreService& service);

}  // namespace server
