// 50 MiB from one side to the other over loopback, three ways, in each repetition:
//   session_mib_s  through two file-share session clients logged in to a local Prosody, from the
//                  receiver's accept to its complete state (ICE set-up, HTTP, storage);
//   tcp_mib_s      the same HTTP requests, answers and storage code over a plain TCP connection;
//   raw_mib_s      a bare pair of reliable ICE streams, each on a loop of its own, moving the
//                  bytes from memory to memory.
// The target is ratio_to_tcp (session / TCP) of at least 0.5; where the raw pair itself stays
// below half of TCP, ratio_to_raw (session / raw pair) of at least 0.8.

#include "net/file_share_http.h"
#include "net/file_share_receive_folder.h"
#include "net/file_share_session_client.h"
#include "net/file_share_source.h"
#include "net/nice_stream.h"
#include "net/nice_thread.h"
#include "net/ssl_adapter.h"
#include "net/test_talk_thread.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kSize = 50u << 20;

double MibPerSecond(Clock::duration took) {
  return static_cast<double>(kSize) / (1 << 20) / std::chrono::duration<double>(took).count();
}

void WriteRandomFile(const fs::path& path) {
  std::mt19937_64 random(5);
  std::string bytes(kSize, '\0');
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const auto word = random();
    std::memcpy(&bytes[i], &word, 8);
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One GET over a loopback TCP connection, served by FileShareSource and stored by
// ReceiveFolder, as the session does over its stream.
Clock::duration OverTcp(const fs::path& file, const fs::path& inbox) {
  net::FileShareManifest manifest;
  manifest.items = {{net::FileShareItem::kFile, "big.bin", kSize}};
  net::FileShareSource source(manifest, {file.string()});
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  const auto start = Clock::now();
  std::thread server([&] {
    const int peer = ::accept(listener, nullptr, nullptr);
    std::string head;
    char buffer[64 * 1024];
    while (net::FindHeadEnd(head) == 0) {
      const auto n = ::read(peer, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      head.append(buffer, static_cast<std::size_t>(n));
    }
    auto body = source.Serve(*net::ParseRequest(head).request);
    WriteAll(peer, net::FormatResponseHead(body.status, body.size));
    ssize_t n;
    while ((n = ::read(body.file.get(), buffer, sizeof buffer)) > 0) {
      WriteAll(peer, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    ::close(peer);
  });
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
  net::ShareRequest request;
  WriteAll(client, net::FormatRequest(request));
  auto folder = net::ReceiveFolder::Open(inbox.string());
  auto incoming = folder->CreateFile("big.bin");
  std::string head;
  char buffer[64 * 1024];
  ssize_t n;
  while ((n = ::read(client, buffer, sizeof buffer)) > 0) {
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (net::FindHeadEnd(head) == 0) {
      head.append(bytes);
      const auto end = net::FindHeadEnd(head);
      if (end == 0) {
        continue;
      }
      (void)net::ParseResponseHead(head.substr(0, end));
      bytes = std::string_view(head).substr(end);
    }
    (void)incoming->Write(bytes.data(), bytes.size());
  }
  (void)incoming->Commit();
  const auto took = Clock::now() - start;
  server.join();
  ::close(client);
  ::close(listener);
  return took;
}

// A bare pair of reliable ICE streams, each end on a loop of its own as each session's is.
Clock::duration RawPair() {
  net::NiceThread sender_thread;
  net::NiceThread receiver_thread;
  const std::string bytes(kSize, 'x');
  std::unique_ptr<net::NiceStream> a;
  std::unique_ptr<net::NiceStream> b;
  std::vector<net::IceCandidate> a_candidates;
  std::vector<net::IceCandidate> b_candidates;
  std::atomic<int> gathered{0};
  std::atomic<uint64_t> received{0};
  std::size_t sent = 0;
  auto pump = [&] {
    while (sent < bytes.size()) {
      const auto n =
          a->Send(bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 1 << 20));
      if (n == 0) {
        return;
      }
      sent += n;
    }
  };
  net::NiceStream::Options options;
  options.local_addresses = {"127.0.0.1"};
  sender_thread.Invoke([&] {
    options.controlling = true;
    a = net::NiceStream::Create(&sender_thread, options,
                                {[&](const net::IceCandidate& c) { a_candidates.push_back(c); },
                                 [&] { ++gathered; },
                                 pump,
                                 {},
                                 {}});
  });
  receiver_thread.Invoke([&] {
    options.controlling = false;
    b = net::NiceStream::Create(&receiver_thread, options,
                                {[&](const net::IceCandidate& c) { b_candidates.push_back(c); },
                                 [&] { ++gathered; },
                                 {},
                                 [&](const char*, std::size_t size) { received += size; },
                                 {}});
  });
  testing_support::WaitUntil([&] { return gathered == 2; }, 30s);
  const auto start = Clock::now();
  receiver_thread.Invoke([&] {
    b->SetRemoteCredentials(a->ufrag(), a->password());
    b->AddRemoteCandidates(a_candidates);
  });
  sender_thread.Invoke([&] {
    a->SetRemoteCredentials(b->ufrag(), b->password());
    a->AddRemoteCandidates(b_candidates);
  });
  testing_support::WaitUntil([&] { return received == kSize; }, 300s);
  const auto took = Clock::now() - start;
  sender_thread.Invoke([&] { a.reset(); });
  receiver_thread.Invoke([&] { b.reset(); });
  return took;
}

class Ends : public sigslot::has_slots<> {
 public:
  void OnCreate(net::FileShareSession* session) {
    session_ = session;
    session->SignalState.connect(this, &Ends::OnState);
  }
  void OnState(net::FileShareSession*, net::FileShareState state) { state_ = state; }
  std::atomic<net::FileShareSession*> session_{nullptr};
  std::atomic<int> state_{0};
};

// Through two session clients logged in to a local Prosody.
Clock::duration ThroughSessions(const fs::path& dir, const fs::path& file, const fs::path& inbox,
                                benchmark::State& state) {
  testing_support::TestCa ca(dir);
  net::SSLAdapter::SetExtraCaFile(ca.ca_cert().string());
  const auto cert = ca.IssueServerCert("localhost");
  // Stanzas leave the server at once: with Nagle's algorithm the receiver's accept waited
  // 40 ms more for Ann's delayed acknowledgement, a property of the server, not the session.
  testing_support::ProsodyServer::Options server_options{"localhost", cert.cert, cert.key, true};
  server_options.nagle = false;
  testing_support::ProsodyServer server(dir / "server", server_options);
  server.AddUser("ann", "ann-secret");
  server.AddUser("bob", "bob-secret");
  if (!server.Start()) {
    state.SkipWithError("prosody did not start");
    return {};
  }
  Ends ann_ends;
  Ends bob_ends;
  net::NiceThread ann_nice;
  net::NiceThread bob_nice;
  net_testing::TestTalkThread ann;
  net_testing::TestTalkThread bob;
  ann.Login(net_testing::LoopbackSettings("ann", "ann-secret", server.c2s_port(), "pc"));
  bob.Login(net_testing::LoopbackSettings("bob", "bob-secret", server.c2s_port(), "phone"));
  if (!ann.WaitForState(net::XmppEngine::STATE_OPEN, 20s) ||
      !bob.WaitForState(net::XmppEngine::STATE_OPEN, 20s)) {
    state.SkipWithError("log-in failed");
    return {};
  }
  net::FileShareSessionClient* ann_client = nullptr;
  for (auto [talk, nice, ends, client] :
       {std::tuple{&ann, &ann_nice, &ann_ends, &ann_client},
        std::tuple{&bob, &bob_nice, &bob_ends,
                   static_cast<net::FileShareSessionClient**>(nullptr)}}) {
    talk->Run([&, nice = nice, ends = ends, client = client](net::XmppClient* xmpp) {
      net::FileShareSessionClient::Options options;
      options.stream.local_addresses = {"127.0.0.1"};
      auto* made = net::StartTask(
          std::make_unique<net::FileShareSessionClient>(xmpp, nice, std::move(options)));
      made->SignalSessionCreate.connect(ends, &Ends::OnCreate);
      if (client != nullptr) {
        *client = made;
      }
    });
  }
  net::FileShareManifest manifest;
  manifest.items = {{net::FileShareItem::kFile, "big.bin", kSize}};
  ann.Run([&](net::XmppClient*) {
    ann_client->CreateSession(net::Jid("bob@localhost/phone"), {"ann@localhost", 1}, manifest,
                              {file.string()});
  });
  testing_support::WaitUntil([&] { return bob_ends.state_ == net::FS_OFFER; }, 30s);
  const auto start = Clock::now();
  bob.Run([&](net::XmppClient*) {
    bob_ends.session_.load()->set_local_folder(inbox.string());
    bob_ends.session_.load()->Accept();
  });
  testing_support::WaitUntil([&] { return bob_ends.state_ >= net::FS_COMPLETE; }, 600s);
  const auto took = Clock::now() - start;
  if (bob_ends.state_ != net::FS_COMPLETE) {
    state.SkipWithError("the transfer did not complete");
  }
  net::SSLAdapter::SetExtraCaFile({});
  return took;
}

void BM_FiftyMegabytesOverLoopback(benchmark::State& state) {
  testing_support::TempDir dir;
  const auto file = dir / "big.bin";
  WriteRandomFile(file);
  for (auto _ : state) {
    const auto session_inbox = dir / "session-inbox";
    const auto tcp_inbox = dir / "tcp-inbox";
    fs::create_directories(session_inbox);
    fs::create_directories(tcp_inbox);
    const auto session = ThroughSessions(dir.path(), file, session_inbox, state);
    const auto tcp = OverTcp(file, tcp_inbox);
    const auto raw = RawPair();
    state.counters["session_mib_s"] = MibPerSecond(session);
    state.counters["tcp_mib_s"] = MibPerSecond(tcp);
    state.counters["raw_mib_s"] = MibPerSecond(raw);
    state.counters["ratio_to_tcp"] = MibPerSecond(session) / MibPerSecond(tcp);
    state.counters["ratio_to_raw"] = MibPerSecond(session) / MibPerSecond(raw);
    fs::remove_all(session_inbox);
    fs::remove_all(tcp_inbox);
  }
}
// Each repetition measures the three ways one after another; the ratios of a repetition are
// compared, and their median is the figure (a busy machine makes single runs noisy).
BENCHMARK(BM_FiftyMegabytesOverLoopback)
    ->Iterations(1)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
