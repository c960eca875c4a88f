/*
 * Connects two net::NiceStream ends over loopback and checks that bytes arrive whole and in order
 * both ways, then that unusable remote candidates are not taken. Calls on a stream go through
 * NiceThread::Invoke, and the callbacks fill an End on that same loop thread. The order is: create
 * both ends, wait for gathering, swap credentials and candidates, wait for the bytes, compare, and
 * destroy the streams.
 */
#include "net/nice_stream.h"

#include "file_tree.h"
#include "net/nice_thread.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>

namespace {

using net_testing::RandomBytes;

using namespace std::chrono_literals;

// One end of a loopback pair; everything but the checks runs on the loop's thread.
struct End {
  std::unique_ptr<net::NiceStream> stream;
  std::vector<net::IceCandidate> candidates;
  bool gathered = false;
  std::string to_send;
  std::size_t sent = 0;
  std::string received;
  // The test thread polls this without entering the loop, so it is atomic; received itself is
  // touched only on the loop.
  std::atomic<std::size_t> received_size{0};
  std::atomic<bool> failed{false};

  // Send may take fewer bytes than offered, and 0 means none for now. Pump then returns, and the
  // next writable callback goes on from the offset in sent, so no byte is repeated or left out.
  void Pump() {
    while (sent < to_send.size()) {
      const auto n = stream->Send(to_send.data() + sent, to_send.size() - sent);
      if (n == 0) {
        return;
      }
      sent += n;
    }
  }
};

// The callbacks hold end by reference, so it must stay in place for as long as its stream lives.
net::NiceStream::Callbacks CallbacksFor(End& end) {
  net::NiceStream::Callbacks callbacks;
  callbacks.candidate = [&end](const net::IceCandidate& c) { end.candidates.push_back(c); };
  callbacks.gathering_done = [&end] { end.gathered = true; };
  callbacks.writable = [&end] { end.Pump(); };
  callbacks.received = [&end](const char* data, std::size_t size) {
    end.received.append(data, size);
    // Published after the append, so a reader that sees the full count knows the bytes are in
    // place.
    end.received_size = end.received.size();
  };
  callbacks.failed = [&end] { end.failed = true; };
  return callbacks;
}

TEST(NiceStream, APairOnLoopbackCarriesBytesBothWaysInOrder) {
  net::NiceThread thread;
  End a;
  End b;
  a.to_send = RandomBytes(4 << 20, 1);
  b.to_send = RandomBytes(100 << 10, 2);
  std::atomic<bool> made{false};
  thread.Invoke([&] {
    net::NiceStream::Options options;
    options.local_addresses = {"127.0.0.1"};
    // ICE needs one controlling and one controlled end; the options are otherwise the same for
    // both.
    options.controlling = true;
    a.stream = net::NiceStream::Create(&thread, options, CallbacksFor(a));
    options.controlling = false;
    b.stream = net::NiceStream::Create(&thread, options, CallbacksFor(b));
    made = a.stream && b.stream;
  });
  ASSERT_TRUE(made);
  std::atomic<bool> gathered{false};
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        // The two flags are plain bools written on the loop, so they are read there and carried
        // out through an atomic.
        thread.Invoke([&] { gathered = a.gathered && b.gathered; });
        return gathered.load();
      },
      30s));
  thread.Invoke([&] {
    ASSERT_FALSE(a.candidates.empty());
    for (const auto& c : a.candidates) {
      EXPECT_EQ(c.ip, "127.0.0.1");
      EXPECT_EQ(c.type, "host");
    }
    EXPECT_TRUE(a.stream->SetRemoteCredentials(b.stream->ufrag(), b.stream->password()));
    EXPECT_TRUE(b.stream->SetRemoteCredentials(a.stream->ufrag(), a.stream->password()));
    // Gathering is over, so both lists are complete. The result counts the candidates taken, here
    // the whole list.
    EXPECT_EQ(a.stream->AddRemoteCandidates(b.candidates), static_cast<int>(b.candidates.size()));
    EXPECT_EQ(b.stream->AddRemoteCandidates(a.candidates), static_cast<int>(a.candidates.size()));
  });
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] { return b.received_size == a.to_send.size() && a.received_size == b.to_send.size(); },
      120s));
  thread.Invoke([&] {
    EXPECT_TRUE(b.received == a.to_send);
    EXPECT_TRUE(a.received == b.to_send);
    EXPECT_FALSE(a.failed || b.failed);
    a.stream.reset();
    b.stream.reset();
  });
}

TEST(NiceStream, CandidatesItCannotUseAreLeftOut) {
  net::NiceThread thread;
  End a;
  thread.Invoke([&] {
    net::NiceStream::Options options;
    options.local_addresses = {"127.0.0.1"};
    a.stream = net::NiceStream::Create(&thread, options, CallbacksFor(a));
    ASSERT_TRUE(a.stream);
    EXPECT_TRUE(a.stream->SetRemoteCredentials("abcd", "0123456789abcdefghijkl"));
    // None of these names a usable UDP candidate of the one component.
    EXPECT_EQ(a.stream->AddRemoteCandidates({
                  {"1", 1, "not-an-ip", 5000, 1, "host"},
                  {"1", 2, "127.0.0.1", 5000, 1, "host"},
                  {"1", 1, "127.0.0.1", 0, 1, "host"},
                  {"1", 1, "127.0.0.1", 70000, 1, "host"},
                  {"1", 1, "127.0.0.1", 5000, 1, "bogus"},
                  {"1", 1, "127.0.0.1", 5000, 1, "host", "tcp"},
                  {"", 1, "127.0.0.1", 5000, 1, "host"},
              }),
              0);
    // A sound candidate is taken by the same stream, so the 0 above was due to the candidates and
    // not to the stream's state.
    EXPECT_EQ(a.stream->AddRemoteCandidates({{"1", 1, "127.0.0.1", 5000, 1, "host"}}), 1);
    a.stream.reset();
  });
}

}  // namespace
