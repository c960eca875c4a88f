/*
 * Checks the defaults of net::Status and how UpdateFrom merges a newer presence into a known one,
 * which depends on whether that presence carries capabilities.
 */
#include "net/status.h"

#include <gtest/gtest.h>

namespace {

TEST(Status, StartsUnavailableWithoutVipLevel) {
  const net::Status status;
  EXPECT_FALSE(status.jid.IsValid());
  EXPECT_EQ(status.show, 0);
  EXPECT_EQ(status.priority, 0);
  EXPECT_EQ(status.vip, INT32_MIN);
  EXPECT_FALSE(status.available || status.capabilities_present || status.voice || status.share);
}

TEST(Status, UpdateFromKeepsKnownCapabilitiesWhenThePresenceCarriesNone) {
  net::Status known;
  known.capabilities_present = true;
  known.voice = true;
  known.share = false;
  known.client_version = "3.470";
  known.status = "old";

  net::Status without_caps;
  without_caps.show = net::Status::kShowAway;
  without_caps.status = "new";
  // Merging into a copy leaves known unchanged for the second merge.
  net::Status merged = known;
  merged.UpdateFrom(without_caps);
  EXPECT_EQ(merged.show, net::Status::kShowAway);
  EXPECT_EQ(merged.status, "new");
  EXPECT_TRUE(merged.capabilities_present);
  EXPECT_TRUE(merged.voice);
  EXPECT_TRUE(merged.share);
  EXPECT_EQ(merged.client_version, "3.470");

  net::Status with_caps;
  // With capabilities present nothing old is kept: voice goes from true back to false, and the
  // status text "old" is gone.
  with_caps.capabilities_present = true;
  with_caps.client_version = "3.500";
  merged = known;
  merged.UpdateFrom(with_caps);
  EXPECT_EQ(merged, with_caps);
}

}  // namespace
