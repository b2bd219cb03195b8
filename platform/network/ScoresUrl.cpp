/*
 * Takes a server address apart into scheme, host, port and path, and puts the part to connect to
 * together again. ParseScoresUrl works from left to right and stops at the first fault, with the
 * reason in `why`, which is left alone on success.
 */
#include "platform/network/ScoresUrl.h"

#include <algorithm>
#include <charconv>

namespace platform {

bool ScoresUrl::Loopback() const {
    // The names are compared as written, in lower case: "LOCALHOST" doesn't count as this machine.
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

std::string ScoresUrl::Origin() const {
    const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(https ? "https://" : "http://") + h + ":" + std::to_string(port);
}

std::optional<ScoresUrl> ParseScoresUrl(std::string_view text, std::string& why) {
    ScoresUrl url;
    url.text = std::string(text);
    std::string_view rest = text;
    if (rest.starts_with("https://")) url.https = true, rest.remove_prefix(8);
    else if (rest.starts_with("http://")) rest.remove_prefix(7);
    else {
        why = "it must begin with http:// or https://";
        return std::nullopt;
    }
    const size_t slash = rest.find('/');
    // Without a slash, npos makes this the whole rest, and the path is empty.
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    if (path.find_first_of("?#") != std::string_view::npos) {
        why = "it may have a path but no query or fragment";
        return std::nullopt;
    }
    if (authority.find('@') != std::string_view::npos) {
        why = "it may not hold a user name or password";
        return std::nullopt;
    }
    std::string_view port;
    if (authority.starts_with("[")) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            why = "its IPv6 address lacks the closing ]";
            return std::nullopt;
        }
        // From "[::1]:8080" this takes "::1", and what follows the bracket is ":8080".
        url.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(":")) {
            why = "only a :PORT may follow the IPv6 address";
            return std::nullopt;
        }
        if (!after.empty()) port = after.substr(1);
    } else {
        const size_t colon = authority.rfind(':');
        url.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (colon != std::string_view::npos && port.empty()) {
            why = "its port is empty";
            return std::nullopt;
        }
    }
    const bool hostOk = !url.host.empty() && std::all_of(url.host.begin(), url.host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
    });
    if (!hostOk) {
        why = "it names no host (letters, digits, '.', '-', or an IPv6 address in [ ])";
        return std::nullopt;
    }
    url.port = url.https ? 443 : 80;
    if (!port.empty()) {
        int n = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), n);
        // from_chars stops at the first character that is no digit, so "80a" is caught by the test
        // of `end`. A number too big for int comes back as an error.
        if (error != std::errc() || end != port.data() + port.size() || n < 1 || n > 65535) {
            why = "its port must be a number from 1 to 65535";
            return std::nullopt;
        }
        url.port = n;
    }
    while (path.ends_with("/")) path.remove_suffix(1);
    // The slashes at the end are gone by now, so base + "/v1/..." has no doubled slash there, and
    // a path of "/" counts as none.
    if (path.find_first_of(" \t\r\n\\") != std::string_view::npos) {
        why = "its path holds a space or a backslash";
        return std::nullopt;
    }
    url.base = std::string(path);
    return url;
}

}  // namespace platform
