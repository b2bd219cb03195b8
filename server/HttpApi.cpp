/*
 * Turns HTTP requests into calls of ScoreService and its answers into JSON. The route handlers
 * pick out the remote address, token, parameters and body, and Send writes the status and JSON the
 * service returned. The exception and error handlers give failures the same form. The handlers
 * keep a reference to `service`, so it must live as long as the server answers requests.
 */
#include "server/HttpApi.h"

namespace server {

namespace {

void Send(httplib::Response& res, const Response& answer) {
    res.status = answer.status;
    res.set_content(answer.body.dump(), "application/json");
}

std::optional<std::string> Param(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return std::nullopt;
    return req.get_param_value(key);
}

// A status without a case of its own falls into one of two groups: 411 gives bad_request, 503
// gives server_error.
const char* CodeOf(int status) {
    switch (status) {
        case 400: return "bad_request";
        case 404: return "not_found";
        case 405: return "method_not_allowed";
        case 413: return "too_large";
        case 414: return "uri_too_long";
        default: return status >= 500 ? "server_error" : "bad_request";
    }
}

}  // namespace

void AddRoutes(httplib::Server& http, ScoreService& service) {
    http.set_payload_max_length(service.Limits().maxBody);
    // The game's page, on whatever site serves it, calls the API from the browser. The token travels
    // in a header, never as a cookie, so another site's page can do nothing a script couldn't.
    http.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    // A browser asks with OPTIONS before a cross-site call that carries Authorization or a JSON
    // body, and without this answer it wouldn't send the call. It may keep the answer for 86400
    // seconds, one day.
    http.Options(R"(/v1/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
    });
    http.Post("/v1/players", [&](const httplib::Request& req, httplib::Response& res) { Send(res, service.CreatePlayer(req.remote_addr)); });
    http.Post("/v1/games", [&](const httplib::Request& req, httplib::Response& res) {
        Send(res, service.SubmitGame(req.remote_addr, req.get_header_value("Authorization"), req.body));
    });
    http.Get("/v1/leaderboard", [&](const httplib::Request& req, httplib::Response& res) {
        const auto level = Param(req, "level");
        const auto limit = Param(req, "limit");
        // A null pointer means the parameter is absent, while "level=" passes a pointer to an
        // empty string.
        Send(res, service.Leaderboard(req.remote_addr, level ? &*level : nullptr, limit ? &*limit : nullptr));
    });
    http.Get("/v1/players/me", [&](const httplib::Request& req, httplib::Response& res) {
        const auto level = Param(req, "level");
        Send(res, service.Me(req.remote_addr, req.get_header_value("Authorization"), level ? &*level : nullptr));
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Send(res, ErrorResponse(500, "server_error", "the server failed to answer"));
    });
    // httplib's own refusals (no route, a body past the limit) get the same JSON shape.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // A body is already there when a route or the exception handler made the error answer;
        // that answer goes out as it is.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        std::string message = res.status == 404 ? "no such resource" : res.status == 413 ? "the request's body is too large" : "the request was refused";
        Send(res, ErrorResponse(res.status, CodeOf(res.status), message));
        return httplib::Server::HandlerResponse::Handled;
    }));
}

}  // namespace server
