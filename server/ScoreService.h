#pragma once
// The API's behaviour, apart from HTTP: each call takes what the request carried and gives the
// status and JSON body to answer with. Errors are {"error": {"code", "message"}}; nothing throws
// out of a call. Storage failures are logged (never with a token) and answered with 503.
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/RateLimiter.h"
#include "server/Storage.h"
#include "server/Verifier.h"

namespace server {

struct Response {
    int status = 200;
    nlohmann::json body;
};

struct ServiceLimits {
    std::size_t maxBody = 256 * 1024;  // bytes of a request's body
    double tokenRate = 5, tokenBurst = 30;          // requests of one player
    double addressRate = 20, addressBurst = 100;    // requests without a token, per client address
    int maxLeaderboard = 100;
};

Response ErrorResponse(int status, const std::string& code, const std::string& message);

class ScoreService {
public:
    ScoreService(Storage& storage, Verifier& verifier, ServiceLimits limits, std::function<void(const std::string&)> log);

    Response CreatePlayer(const std::string& address);
    Response SubmitGame(const std::string& address, const std::string& authorization, const std::string& body);
    Response Leaderboard(const std::string& address, const std::string* level, const std::string* limit);
    Response Me(const std::string& address, const std::string& authorization, const std::string* level);

    const ServiceLimits& Limits() const { return limits; }

private:
    // The player a request's token names, or the error to answer with.
    std::optional<PlayerRecord> Authenticate(const std::string& address, const std::string& authorization, Response& error);
    Response Guarded(const char* what, const std::function<Response()>& call);

    Storage& storage;
    Verifier& verifier;
    ServiceLimits limits;
    RateLimiter tokenLimiter, addressLimiter;
    std::function<void(const std::string&)> log;
};

}  // namespace server
