/*
 * Limits requests with a token bucket per key and no timer: tokens are worked out from the seconds
 * since a bucket was last touched. Allow stores the result and takes a token; Has makes the same
 * sum and changes nothing.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace server {

// A burst below 1 could never hold the whole token Allow needs.
RateLimiter::RateLimiter(double r, double b, std::size_t keys) : rate(r), burst(std::max(1.0, b)), maxKeys(keys) {}

bool RateLimiter::Allow(const std::string& key, Clock::time_point now) {
    std::lock_guard hold(lock);
    auto it = buckets.find(key);
    if (it == buckets.end()) {
        if (buckets.size() >= maxKeys) Prune(now);
        // A table still full of busy keys: the newcomer waits rather than growing it.
        if (buckets.size() >= maxKeys) return false;
        it = buckets.emplace(key, Bucket{burst, now}).first;
    }
    Bucket& bucket = it->second;
    const double seconds = std::chrono::duration<double>(now - bucket.last).count();
    bucket.tokens = std::min(burst, bucket.tokens + std::max(0.0, seconds) * rate);
    bucket.last = now;
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

bool RateLimiter::Has(const std::string& key, Clock::time_point now) {
    std::lock_guard hold(lock);
    auto it = buckets.find(key);
    if (it == buckets.end()) return true;
    const double seconds = std::chrono::duration<double>(now - it->second.last).count();
    return std::min(burst, it->second.tokens + std::max(0.0, seconds) * rate) >= 1;
}

void RateLimiter::Prune(Clock::time_point now) {
    // After burst / rate seconds a bucket is full whatever it held, so erasing it loses nothing.
    // With burst 30 and rate 5 that is 6 seconds.
    const double refill = rate > 0 ? burst / rate : 3600;
    for (auto it = buckets.begin(); it != buckets.end();) {
        if (std::chrono::duration<double>(now - it->second.last).count() >= refill) it = buckets.erase(it);
        else ++it;
    }
}

}  // namespace server
