#pragma once
// Player tokens: "ID.SECRET", the secret 32 random bytes in hex. The server keeps only the
// SHA-256 of the secret and compares hashes in constant time; a token is never logged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct NewToken {
    std::string secret;  // hex, 64 characters
    std::string hash;    // hex SHA-256 of the secret
};
NewToken MakeSecret();
std::string TokenOf(std::int64_t playerId, const std::string& secret);
std::string HashSecret(std::string_view secret);

struct TokenParts {
    std::int64_t playerId = 0;
    std::string_view secret;
};
// From an Authorization header's value, "Bearer ID.SECRET"; nothing when it isn't one.
std::optional<TokenParts> ReadBearer(std::string_view header);
// Whether the secret hashes to `storedHash`, in time that doesn't depend on where they differ.
bool SecretMatches(std::string_view secret, const std::string& storedHash);

// A uniform integer in [0, bound) from the system's random source.
std::uint32_t RandomBelow(std::uint32_t bound);

}  // namespace server
