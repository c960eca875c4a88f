// The socket under the XMPP client, on a thread of its own, against far ends on loopback: a
// plain TCP peer that reads late, never or resets, and a TLS far end.

#include "talk/xmpp_socket.h"

#include "net/ssl_adapter.h"
#include "net/thread.h"
#include "support/fake_xmpp_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntil;

// An XmppSocket made and used on a thread of the test's own, the way the talk thread has it.
class SocketOnThread : public sigslot::has_slots<> {
 public:
  explicit SocketOnThread(bool tls) {
    thread_.Start();
    thread_.Invoke([this, tls] {
      socket_ = std::make_unique<XmppSocket>(tls, net::XmppClientSettings{});
      socket_->SignalConnected.connect(this, &SocketOnThread::OnConnected);
      socket_->SignalSSLConnected.connect(this, &SocketOnThread::OnTlsConnected);
      socket_->SignalClosed.connect(this, &SocketOnThread::OnClosed);
    });
  }
  ~SocketOnThread() override {
    thread_.Invoke([this] { socket_.reset(); });
    thread_.Stop();
  }

  // Runs `fn` with the socket on its thread and answers what `fn` answered.
  template <class F>
  auto Run(F fn) {
    return thread_.Invoke([&] { return fn(*socket_); });
  }
  bool ConnectTo(int port) {
    return Run([port](XmppSocket& s) { return s.Connect(net::SocketAddress("127.0.0.1", port)); });
  }

  std::atomic<int> connected{0};
  std::atomic<int> tls_connected{0};
  std::atomic<int> closed{0};

 private:
  void OnConnected() { ++connected; }
  void OnTlsConnected() { ++tls_connected; }
  void OnClosed() { ++closed; }

  net::Thread thread_;
  std::unique_ptr<XmppSocket> socket_;  // its thread only
};

// A TCP far end on loopback whose test decides when (and whether) it reads.
class Peer {
 public:
  // `receive_buffer`: the kernel's buffer for what the client sent and the peer did not read.
  explicit Peer(int receive_buffer) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t len = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &len);
    port_ = ntohs(address.sin_port);
  }
  ~Peer() {
    if (peer_ >= 0) {
      close(peer_);
    }
    close(listener_);
  }
  [[nodiscard]] int port() const { return port_; }

  bool Accept() {
    pollfd wait{listener_, POLLIN, 0};
    if (poll(&wait, 1, 10000) != 1) {
      return false;
    }
    peer_ = accept(listener_, nullptr, nullptr);
    return peer_ >= 0;
  }
  // Reads until `count` bytes came or the deadline passed.
  std::string Read(std::size_t count) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + 20s;
    char chunk[65536];
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd wait{peer_, POLLIN, 0};
      if (poll(&wait, 1, 100) == 1) {
        const ssize_t n = recv(peer_, chunk, sizeof chunk, 0);
        if (n <= 0) {
          break;
        }
        got.append(chunk, static_cast<std::size_t>(n));
      }
    }
    return got;
  }
  // Hangs up with a reset, so that the client's next sends fail.
  void Reset() {
    linger hard{1, 0};
    setsockopt(peer_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(peer_);
    peer_ = -1;
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  }
  return bytes;
}

TEST(XmppSocket, WritesThePeerCannotTakeYetWaitAndArriveWholeAndInOrder) {
  Peer peer(/*receive_buffer=*/4096);
  SocketOnThread client(/*tls=*/false);
  ASSERT_TRUE(client.ConnectTo(peer.port()));
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitUntil([&] { return client.connected == 1; }, 10s));

  // Far more than the kernel takes while the peer does not read, far less than the bound.
  const std::string bytes = Pattern(2 * 1024 * 1024);
  const bool all_taken = client.Run([&](XmppSocket& s) {
    bool taken = true;
    for (std::size_t at = 0; at < bytes.size(); at += 32768) {
      taken = s.Write(bytes.data() + at, std::min<std::size_t>(32768, bytes.size() - at)) && taken;
    }
    return taken;
  });
  EXPECT_TRUE(all_taken);
  const std::string got = peer.Read(bytes.size());
  ASSERT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes) << "the bytes arrived out of order";
  EXPECT_EQ(client.closed, 0);
}

TEST(XmppSocket, APeerThatNeverReadsEndsTheStreamWithASocketErrorOnceTheBufferIsFull) {
  talk_test::LogCapture log(net::LogSeverity::kError);
  Peer peer(/*receive_buffer=*/4096);
  SocketOnThread client(/*tls=*/false);
  ASSERT_TRUE(client.ConnectTo(peer.port()));
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitUntil([&] { return client.connected == 1; }, 10s));

  const std::string chunk = Pattern(256 * 1024);
  const std::size_t written = client.Run([&](XmppSocket& s) {
    std::size_t total = 0;
    // The kernel's buffers and the socket's own bound together stay far below this.
    while (total < 64 * XmppSocket::kMaxWriteBuffer && s.Write(chunk.data(), chunk.size())) {
      total += chunk.size();
    }
    return total;
  });
  EXPECT_LT(written, 64 * XmppSocket::kMaxWriteBuffer) << "the buffer grew without limit";
  EXPECT_GE(written, XmppSocket::kMaxWriteBuffer - chunk.size());
  EXPECT_EQ(client.closed, 1);
  EXPECT_EQ(client.Run([](XmppSocket& s) { return s.GetError(); }), ENOBUFS);
  EXPECT_EQ(client.Run([](XmppSocket& s) { return s.error(); }), XmppSocket::ERROR_WINSOCK);
  EXPECT_TRUE(log.Contains("Send error: the peer takes nothing")) << log.all();
}

TEST(XmppSocket, ASendFailureIsLoggedOnceWithItsSizeAndNeverItsBytes) {
  talk_test::LogCapture log(net::LogSeverity::kInfo);
  Peer peer(/*receive_buffer=*/65536);
  SocketOnThread client(/*tls=*/false);
  ASSERT_TRUE(client.ConnectTo(peer.port()));
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitUntil([&] { return client.connected == 1; }, 10s));
  peer.Reset();

  const auto write_secret = [&] {
    client.Run([](XmppSocket& s) { return s.Write("secret-bytes", 12); });
  };
  ASSERT_TRUE(WaitUntil([&] { return log.Contains("Send error: "); }, 10s, write_secret));
  for (int i = 0; i < 5; ++i) {
    write_secret();
  }
  const auto lines = log.lines();
  const auto count = [&](const std::string& start) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.starts_with(start); });
  };
  EXPECT_EQ(count("Send error: "), 1) << log.all();
  EXPECT_EQ(count("HTTP Send error, send info : ["), 1) << log.all();
  EXPECT_FALSE(log.Contains("secret-bytes"));
}

TEST(XmppSocket, ClosingWhileTlsIsOpenHangsUpAndSaysSoOnce) {
  testing_support::TempDir dir;
  testing_support::TestCa ca(dir.path());
  const auto issued = ca.IssueServerCert("localhost");
  net::SSLAdapter::SetExtraCaFile(ca.ca_cert().string());
  testing_support::FakeXmppServer server(issued.cert, issued.key);
  server.StartTls();
  server.Start();
  {
    SocketOnThread client(/*tls=*/true);
    ASSERT_TRUE(client.ConnectTo(server.port()));
    ASSERT_TRUE(WaitUntil([&] { return client.connected == 1; }, 10s));
    ASSERT_TRUE(client.Run([](XmppSocket& s) { return s.StartTls("localhost"); }));
    ASSERT_TRUE(WaitUntil([&] { return client.tls_connected == 1; }, 10s));
    EXPECT_EQ(client.Run([](XmppSocket& s) { return s.state(); }), XmppSocket::STATE_TLS_OPEN);

    EXPECT_TRUE(client.Run([](XmppSocket& s) { return s.Close(); }));
    EXPECT_EQ(client.closed, 1);
    EXPECT_EQ(client.Run([](XmppSocket& s) { return s.state(); }), XmppSocket::STATE_CLOSED);
    EXPECT_FALSE(client.Run([](XmppSocket& s) { return s.Close(); })) << "closed already";
    EXPECT_TRUE(server.WaitUntilClientGone(10s));
  }
  EXPECT_TRUE(server.failures().empty());
  net::SSLAdapter::SetExtraCaFile({});
}

}  // namespace
}  // namespace jwtalk
