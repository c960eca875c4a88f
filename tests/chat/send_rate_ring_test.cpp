#include "chat/send_rate_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace jwtalk {
namespace {

// Sends whenever allowed at the given ticks; answers "1" per accepted send, "0" per refused.
std::string Drive(uint32_t start, const std::vector<uint32_t>& offsets) {
  uint32_t now = start;
  SendRateRing ring([&now] { return now; });
  ring.Record();  // the chat session records one send when it starts
  std::string out;
  for (uint32_t offset : offsets) {
    now = start + offset;
    if (ring.MaySend()) {
      ring.Record();
      out += "1";
    } else {
      out += "0";
    }
  }
  return out;
}

TEST(SendRateRing, FourSendsInTheFirstThreeSecondsThenFivePerThree) {
  for (const uint32_t start : {0u, 1000u, std::numeric_limits<uint32_t>::max() - 1500u}) {
    // 4 at once (the session's own entry is the 5th), refused until 3 s; then each send waits
    // for the one five sends back to be 3 s old.
    EXPECT_EQ(Drive(start, {0, 10, 20, 30, 40, 2999, 3000, 3001, 3009, 3010, 3020, 3030, 3040, 6000,
                            6010}),
              "111100"
              "11"
              "0"
              "111"
              "0"
              "11")
        << "start " << start;
  }
}

TEST(SendRateRing, ARefusedSendChangesNothing) {
  uint32_t now = 5000;
  SendRateRing ring([&now] { return now; });
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(ring.MaySend());
    ring.Record();
  }
  for (int i = 0; i < 100; ++i) {
    now += 10;
    EXPECT_FALSE(ring.MaySend());
  }
  now = 8000;  // three seconds after the first send, whatever was refused between
  EXPECT_TRUE(ring.MaySend());
}

}  // namespace
}  // namespace jwtalk
