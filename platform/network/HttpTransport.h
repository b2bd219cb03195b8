#pragma once
// One HTTP exchange with the score server, as the client asks for it. A transport sends it off the
// game's thread (a worker thread on the desktop, the browser's fetch in the page) and calls `done`
// on the game's thread, exactly once, unless it is gone first.
#include <functional>
#include <string>

namespace platform {

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string path;    // below the server's address, with its query: "/v1/leaderboard?level=2048"
    std::string body;    // JSON, for a POST
    std::string token;   // sent as "Authorization: Bearer TOKEN" when not empty; never logged
};

struct HttpResponse {
    int status = 0;     // 0: no answer at all (no connection, a timeout)
    std::string body;
    std::string error;  // what went wrong when status is 0
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual void Send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
};

}  // namespace platform
