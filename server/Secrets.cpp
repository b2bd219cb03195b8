/*
 * Makes, formats, reads and checks player tokens. MakeSecret gives the secret for the player and
 * its hash for the storage; later ReadBearer splits the header and SecretMatches hashes the
 * offered secret again to compare. The hash is taken over the hex text, so an offered secret needs
 * no decoding. A failing OpenSSL call throws.
 */
#include "server/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <stdexcept>

namespace server {

namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

void RandomBytes(unsigned char* out, int n) {
    if (RAND_bytes(out, n) != 1) throw std::runtime_error("the system's random source failed");
}

}  // namespace

NewToken MakeSecret() {
    std::array<unsigned char, 32> bytes{};
    RandomBytes(bytes.data(), static_cast<int>(bytes.size()));
    NewToken t;
    t.secret = Hex(bytes.data(), bytes.size());
    t.hash = HashSecret(t.secret);
    // Unlike a plain memset on an array about to go away, this isn't optimised out.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return t;
}

std::string TokenOf(std::int64_t playerId, const std::string& secret) {
    return std::to_string(playerId) + "." + secret;
}

std::string HashSecret(std::string_view secret) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(secret.data(), secret.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return Hex(digest.data(), size);
}

std::optional<TokenParts> ReadBearer(std::string_view header) {
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() > 200 || !header.starts_with(scheme)) return std::nullopt;
    header.remove_prefix(scheme.size());
    const size_t dot = header.find('.');
    // At most 18 digits, which fit std::int64_t.
    if (dot == std::string_view::npos || dot == 0 || dot > 18) return std::nullopt;
    TokenParts parts;
    const auto [end, ec] = std::from_chars(header.data(), header.data() + dot, parts.playerId);
    if (ec != std::errc() || end != header.data() + dot || parts.playerId <= 0) return std::nullopt;
    // A view into the caller's header, which must outlive the parts.
    parts.secret = header.substr(dot + 1);
    if (parts.secret.size() != 64) return std::nullopt;
    return parts;
}

bool SecretMatches(std::string_view secret, const std::string& storedHash) {
    const std::string hash = HashSecret(secret);
    if (hash.size() != storedHash.size()) return false;
    return CRYPTO_memcmp(hash.data(), storedHash.data(), hash.size()) == 0;
}

std::uint32_t RandomBelow(std::uint32_t bound) {
    if (bound == 0) return 0;
    // Draws from the limit up are thrown away, or low results would come up more often. For a
    // bound of 9000 the limit is 4294962000, a multiple of 9000, and the 5296 values from there up
    // are drawn again.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    std::uint32_t v = 0;
    do RandomBytes(reinterpret_cast<unsigned char*>(&v), sizeof v);
    while (v >= limit);
    return v % bound;
}

}  // namespace server
