/*
 * Tests message channels through the window handles that name them, with sender and receiver in
 * one process. One helper serves a channel on a second thread, so a test can send and get an
 * answer back; the other tests leave the channel unserved or call its dispatch themselves, which
 * shows timeouts, junk input and a full queue. Two tests go below the API and connect to the
 * channel's socket file, whose path they build from the handle.
 */
#include "platform/message_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A receiving window served on a thread of its own, as a far process would serve it.
class FarWindow {
 public:
  // Without a channel no thread starts, and channel() returns null. Tests must check that before
  // they use the handle.
  FarWindow() : channel_(platform::MessageChannel::Create()) {
    if (channel_) {
      thread_ = std::thread([this] {
        while (!stop_) {
          // The 20 ms limit lets the loop look at stop_ again even when nothing arrives, so the
          // destructor's join ends soon.
          channel_->WaitAndDispatch(20ms, [this](const platform::ChannelMessage& message) {
            std::lock_guard lock(mutex_);
            received_.push_back(message);
            // The answer depends on the request: 1125 comes back as 1126, so a sender can tell a
            // real answer from a leftover value.
            return message.wparam + 1;
          });
        }
      });
    }
  }
  ~FarWindow() {
    stop_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  platform::MessageChannel* channel() { return channel_.get(); }
  std::vector<platform::ChannelMessage> received() {
    // Returns a copy made under the lock, because the serving thread may append while the caller
    // reads.
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  std::unique_ptr<platform::MessageChannel> channel_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<platform::ChannelMessage> received_;  // guarded by mutex_
  std::thread thread_;                              // last: stops before the rest goes
};

TEST(MessageChannel, DeliversCopyDataAndAnswersWithTheResultWord) {
  FarWindow far;
  ASSERT_NE(far.channel(), nullptr);
  const platform::WindowHandle window = far.channel()->handle();
  EXPECT_TRUE(platform::IsWindow(window));
  EXPECT_EQ(platform::WindowProcessId(window), getpid());

  const std::string record(628, 'r');
  uint32_t result = 0;
  ASSERT_TRUE(platform::SendCopyData(window, 1125, record.data(), record.size(), 500ms, &result));
  EXPECT_EQ(result, 1126u);
  ASSERT_TRUE(platform::PostChannelMessage(window, 1133, 0, 77));

  // A posted message brings no answer to wait for, so poll until both records are in, for at most
  // 5 s.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (far.received().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  const auto received = far.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, platform::kCopyDataMessage);
  EXPECT_EQ(received[0].wparam, 1125u);
  EXPECT_EQ(received[0].data, record);
  EXPECT_EQ(received[0].sender_pid, getpid());
  EXPECT_EQ(received[1].message, 1133u);
  EXPECT_EQ(received[1].lparam, 77u);
  EXPECT_TRUE(received[1].data.empty());
}

TEST(MessageChannel, RefusesAChannelOfAnotherProcessThanExpected) {
  FarWindow far;
  ASSERT_NE(far.channel(), nullptr);
  const char byte = 'x';
  // The last argument is the process the sender expects behind the handle. The same send with the
  // right id succeeds below, so the refusal comes from the id alone.
  EXPECT_FALSE(
      platform::SendCopyData(far.channel()->handle(), 1, &byte, 1, 500ms, nullptr, getpid() + 1));
  EXPECT_FALSE(platform::PostChannelMessage(far.channel()->handle(), 1, 0, 0, getpid() + 1));
  EXPECT_TRUE(
      platform::SendCopyData(far.channel()->handle(), 1, &byte, 1, 500ms, nullptr, getpid()));
  // Only one byte stands behind the pointer, so the refusal has to come from the size, before the
  // data is read.
  EXPECT_FALSE(platform::SendCopyData(far.channel()->handle(), 1, &byte,
                                      platform::kMaxCopyDataSize + 1, 500ms));
}

TEST(MessageChannel, EndsWithTheChannelAndTimesOutOnAReceiverThatDoesNotServe) {
  auto quiet = platform::MessageChannel::Create();
  ASSERT_NE(quiet, nullptr);
  const platform::WindowHandle window = quiet->handle();
  const auto start = std::chrono::steady_clock::now();
  const char byte = 'x';
  EXPECT_FALSE(platform::SendCopyData(window, 1, &byte, 1, 200ms));
  // Allows 10 ms less than the 200 ms timeout, for rounding between clocks. A send that failed at
  // once would be caught here.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
  quiet.reset();
  EXPECT_FALSE(platform::IsWindow(window));
  EXPECT_FALSE(platform::SendCopyData(window, 1, &byte, 1, 200ms));
  EXPECT_FALSE(platform::IsWindow(0));
}

TEST(MessageChannel, DropsASenderThatConnectsAndSendsNothingUseful) {
  auto channel = platform::MessageChannel::Create();
  ASSERT_NE(channel, nullptr);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path =
      (platform::MessageChannelFolder() / (std::to_string(channel->handle()) + ".sock")).string();
  // Copies at most one byte less than the array holds; the zeroed struct then supplies the
  // terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::write(fd, "JUNKJUNKJUNKJUNKJUNK", 20), 20);
  int handled = 0;
  // Runs on the test's own thread, so the junk is already in the socket and handled needs no lock.
  channel->Dispatch([&](const platform::ChannelMessage&) { return ++handled; });
  EXPECT_EQ(handled, 0);
  ::close(fd);
}

}  // namespace

namespace {

TEST(MessageChannel, CountsABusyReceiverAsThereAndADestroyedOneAsGone) {
  auto channel = platform::MessageChannel::Create();
  ASSERT_NE(channel, nullptr);
  const platform::WindowHandle window = channel->handle();
  EXPECT_FALSE(platform::WindowGone(window));

  // Senders queue up while the receiver serves nobody, until its queue is full.
  const std::string path =
      (platform::MessageChannelFolder() / (std::to_string(window) + ".sock")).string();
  std::vector<int> waiting;
  for (int i = 0; i < 64; ++i) {
    // Non-blocking, so that connecting to a full queue fails at once instead of hanging the test.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const bool queued = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // Kept even when the connect failed, so that the loop below closes this descriptor too.
    waiting.push_back(fd);
    if (!queued) {
      break;
    }
  }
  EXPECT_FALSE(platform::IsWindow(window));    // no sender gets through now
  EXPECT_FALSE(platform::WindowGone(window));  // but the window is there
  for (const int fd : waiting) {
    ::close(fd);
  }
  channel.reset();
  // Being gone differs from being unreachable: the full queue above made IsWindow false, but only
  // the destroyed channel and handle 0 count as gone.
  EXPECT_TRUE(platform::WindowGone(window));
  EXPECT_TRUE(platform::WindowGone(0));
}

}  // namespace
