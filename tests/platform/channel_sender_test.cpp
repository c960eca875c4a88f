/*
 * Checks that ChannelSender hands messages to a thread of its own, keeps their order and loses
 * none when it is destroyed. Each test queues messages for a real channel that nobody serves yet,
 * then serves it and records what arrives.
 */
#include "platform/channel_sender.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(ChannelSender, DeliversInOrderWithoutMakingTheCallerWaitForASilentReceiver) {
  auto receiver = platform::MessageChannel::Create();
  ASSERT_NE(receiver, nullptr);
  platform::ChannelSender sender(/*copy_data_timeout=*/300ms);

  // Nobody serves the receiver yet: the COPYDATA waits for its answer in the sender's thread,
  // not here.
  const auto before = std::chrono::steady_clock::now();
  sender.SendCopyData(receiver->handle(), 7, "first", getpid());
  sender.Post(receiver->handle(), 0x501, 1, 2, getpid());
  // The receiver lives in this process, so this pid cannot match. The 0 in the next call lets the
  // message through without a given pid.
  sender.Post(receiver->handle(), 0x502, 3, 4, /*expected_pid=*/getpid() + 100000);  // refused
  sender.Post(receiver->handle(), 0x503, 5, 6, 0);
  // The limit lies below the 300 ms copy data timeout, so a caller that waited out the silent
  // receiver would be noticed.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);

  std::vector<platform::ChannelMessage> got;
  // Served now: the messages come in the order they were made.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        receiver->WaitAndDispatch(50ms, [&](const platform::ChannelMessage& m) {
          got.push_back(m);
          return 0u;
        });
        return got.size() >= 3;
      },
      5s));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, platform::kCopyDataMessage);
  EXPECT_EQ(got[0].data, "first");
  EXPECT_EQ(got[1].message, 0x501u);
  EXPECT_EQ(got[2].message, 0x503u);
  EXPECT_EQ(got[2].sender_pid, getpid());
}

TEST(ChannelSender, SendsWhatIsQueuedAfterItIsDestroyed) {
  auto receiver = platform::MessageChannel::Create();
  ASSERT_NE(receiver, nullptr);
  {
    platform::ChannelSender sender;
    sender.Post(receiver->handle(), 0x502, 0, 0, 0);
  }
  // The sender is already gone when the receiver is first served, so the message must have
  // outlived it.
  int closes = 0;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        receiver->WaitAndDispatch(50ms, [&](const platform::ChannelMessage& m) {
          closes += m.message == 0x502;
          return 0u;
        });
        return closes == 1;
      },
      5s));
}

}  // namespace
