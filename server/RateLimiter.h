#pragma once
// A token bucket per key (a player, or a client address for requests without a token): `rate`
// requests a second on average, `burst` at once. Each process keeps its own buckets; the table is
// bounded, buckets idle long enough to be full again are dropped first.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double rate, double burst, std::size_t maxKeys = 100'000);
    // Takes one request from the key's bucket; false when it is empty.
    bool Allow(const std::string& key, Clock::time_point now = Clock::now());
    // Whether the key's bucket holds a request, taking none.
    bool Has(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void Prune(Clock::time_point now);

    double rate, burst;
    std::size_t maxKeys;
    std::mutex lock;
    std::unordered_map<std::string, Bucket> buckets;
};

}  // namespace server
