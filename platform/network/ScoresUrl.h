#pragma once
// The score server's address as the player configures it (--scores-url, the site's configuration):
// http or https, a host, an optional port and an optional path the API sits below.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ScoresUrl {
    bool https = false;
    std::string host;  // without brackets for an IPv6 address
    int port = 0;      // 80 or 443 when the text names none
    std::string base;  // "" or "/scores": what goes before "/v1/..."
    std::string text;  // the address as given, for log lines
    // A server on this machine needs no network interface up.
    bool Loopback() const;
    // "http://host:port", what an HTTP client connects to.
    std::string Origin() const;
};

// The address, or nothing with `why` saying what is wrong with it.
std::optional<ScoresUrl> ParseScoresUrl(std::string_view text, std::string& why);

}  // namespace platform
