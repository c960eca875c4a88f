#pragma once

namespace jwtalk {

// The back-off count right after a sign-on.
inline constexpr int kInitialBackoff = 30;

// The back-off count of the next re-log-in: one more up to 35, then 60, then doubling, never
// past the first value from 240 on.
[[nodiscard]] int NextBackoff(int count);

// The re-log-in delay in milliseconds for a back-off count and a pseudo-random number: a
// 30 s window that starts 10 s below the count.
[[nodiscard]] int ReconnectDelayMs(int count, unsigned random);

}  // namespace jwtalk
