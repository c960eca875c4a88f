// Round trip of a chat message through a local Prosody: one client sends to the other, which
// answers; the time from send to answer is measured for each message. Reports the median and
// the 99th percentile (counters "median_ms" and "p99_ms").

#include "net/ssl_adapter.h"
#include "net/test_talk_thread.h"
#include "net/xmpp_constants.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Times messages one at a time, each sent only after the answer to the one before has come. Bob's
// listener echoes a body back to its sender, and Ann's listener only counts, so an exchange ends
// after one answer. The benchmark loop and Ann's listener meet at the counter under the mutex,
// with the condition variable to wake the loop. Both listeners must be in place before the first
// send.
const net::QName kQnBody("jabber:client", "body");

net::XmlElement Message(const std::string& to, const std::string& body) {
  net::XmlElement message(net::kQnMessage);
  message.SetAttr(net::kQnTo, to);
  message.SetAttr(net::kQnType, "chat");
  message.AddElement(std::make_unique<net::XmlElement>(kQnBody))->SetBodyText(body);
  return message;
}

void BM_MessageRoundTripThroughProsody(benchmark::State& state) {
  testing_support::TempDir dir;
  testing_support::TestCa ca(dir.path());
  // The server's certificate comes from a CA made for this run, so the adapter is told of that CA
  // before either client logs in.
  net::SSLAdapter::SetExtraCaFile(ca.ca_cert().string());
  const auto cert = ca.IssueServerCert("localhost");
  testing_support::ProsodyServer server(dir.path(), {"localhost", cert.cert, cert.key, true});
  server.AddUser("ann", "ann-secret");
  server.AddUser("bob", "bob-secret");
  if (!server.Start()) {
    state.SkipWithError("prosody did not start");
    return;
  }
  net_testing::TestTalkThread ann;
  net_testing::TestTalkThread bob;
  ann.Login(net_testing::LoopbackSettings("ann", "ann-secret", server.c2s_port(), "pc"));
  bob.Login(net_testing::LoopbackSettings("bob", "bob-secret", server.c2s_port(), "phone"));
  if (!ann.WaitForState(net::XmppEngine::STATE_OPEN, 20s) ||
      !bob.WaitForState(net::XmppEngine::STATE_OPEN, 20s)) {
    state.SkipWithError("log-in failed");
    return;
  }

  std::mutex mutex;
  std::condition_variable answered;
  int answers = 0;  // guarded by mutex
  bob.Run([&](net::XmppClient* client) {
    net::StartTask(
        std::make_unique<net_testing::MessageListener>(client, [client](const net::XmlElement& m) {
          const auto echo = Message(m.Attr(net::kQnFrom), m.TextNamed(kQnBody));
          client->SendStanza(&echo);
        }));
  });
  ann.Run([&](net::XmppClient* client) {
    net::StartTask(
        std::make_unique<net_testing::MessageListener>(client, [&](const net::XmlElement&) {
          std::lock_guard lock(mutex);
          ++answers;
          answered.notify_one();
        }));
  });

  std::vector<double> samples;
  for (auto _ : state) {
    int expected = 0;
    {
      std::lock_guard lock(mutex);
      // Read before the send, so that a quick answer cannot be counted as an old one: with 7
      // answers so far the loop waits for 8.
      expected = answers + 1;
    }
    const auto start = std::chrono::steady_clock::now();
    ann.Run([&](net::XmppClient* client) {
      const auto message = Message("bob@localhost/phone", "ping");
      client->SendStanza(&message);
    });
    {
      std::unique_lock lock(mutex);
      // The predicate is tested before sleeping, so an answer that came before the wait began is
      // still seen.
      if (!answered.wait_for(lock, 5s, [&] { return answers >= expected; })) {
        state.SkipWithError("no answer within 5 s");
        // SkipWithError does not leave the loop by itself.
        break;
      }
    }
    samples.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  if (!samples.empty()) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    // With 2,000 sorted samples the median is index 1000 and the 99th percentile index 1980. With
    // a single sample both are index 0.
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  }
  net::SSLAdapter::SetExtraCaFile({});
}
// The fixed count replaces the library's own choice by running time and leaves 19 samples above
// the 99th percentile.
BENCHMARK(BM_MessageRoundTripThroughProsody)->Iterations(2000)->Unit(benchmark::kMillisecond);

}  // namespace
