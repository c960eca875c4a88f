/*
 * Computes growing, randomised waits between log-in attempts.
 */
#include "app/reconnect_backoff.h"

namespace jwtalk {

int NextBackoff(int count) {
  if (count < 35) {
    return count + 1;
  }
  if (count == 35) {
    return 60;
  }
  if (count < 240) {
    return 2 * count;
  }
  return count;
}

int ReconnectDelayMs(int count, unsigned random) {
  // Count 30 gives 20 to 49 seconds.
  return (static_cast<int>(random % 30) + count - 10) * 1000;
}

}  // namespace jwtalk
