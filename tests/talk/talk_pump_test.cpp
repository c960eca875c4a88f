/*
 * Drives a TalkPump on the test's own thread, with no server behind it. Results are posted to that
 * thread's queue as the talk thread would post them, a tick hands them on, and the Recorder keeps
 * the signals that come out. The tick clock and the name lookup are both supplied by the fixture,
 * so neither machine load nor the network decides an outcome. Tests that call PumpTick look at
 * single ticks, while those that use WaitFor process events and let the pump run by itself.
 */
#include "talk/talk_pump.h"

#include "config/config_impl.h"
#include "net/thread.h"
#include "storage/chat_domains.h"
#include "support/child_process.h"
#include "support/wait_until.h"
#include "talk/talk_constants.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using jwtalk::PumpState;
using jwtalk::TalkPump;

// Records the pump's signals in the order they came.
class Recorder : public sigslot::has_slots<> {
 public:
  // has_slots drops these connections when the recorder dies, so the pump may outlive it.
  explicit Recorder(TalkPump& pump) {
    pump.SignalStateChanging.connect(this, &Recorder::OnChanging);
    pump.SignalStateChanged.connect(this, &Recorder::OnChanged);
    pump.SignalPresence.connect(this, &Recorder::OnPresence);
    pump.SignalBlockedList.connect(this, &Recorder::OnBlocked);
    pump.SignalSignedOn.connect(this, &Recorder::OnSignedOn);
  }
  // States are kept as their numbers: "changing 4" and "changed 4" are the two signals around
  // PUMP_CLOSED.
  void OnChanging(PumpState s) { events.push_back("changing " + std::to_string(s)); }
  void OnChanged(PumpState s) { events.push_back("changed " + std::to_string(s)); }
  // Presences have a list of their own, so the events list shows nothing of where a presence fell
  // among the other signals.
  void OnPresence(const net::Status& s) {
    presences.push_back(s.jid.Str());
    if (slow_presence) {
      now += 20ms;  // a handler that is slow on purpose
    }
  }
  void OnBlocked(const std::vector<net::Jid>& list) {
    events.push_back("blocked " + std::to_string(list.size()));
  }
  void OnSignedOn(const std::string& jid) { events.push_back("signed on " + jid); }

  std::vector<std::string> events;
  std::vector<std::string> presences;
  bool slow_presence = false;
  // The pump's tick clock: it moves only while a slow handler runs, so machine load changes nothing.
  std::chrono::steady_clock::time_point now;
};

class TalkPumpTest : public ::testing::Test {
 protected:
  // The Qt application object must exist before the pump, whose timers need it, and the settings
  // are cleared first so that the pump starts from an empty configuration.
  void SetUp() override {
    talk_test::EnsureQtApp();
    jwbase::AppConfig().ClearSettings();
    // Only the dialled loopback address resolves: the domain and the proxy find nothing.
    pump_ = std::make_unique<TalkPump>([](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    });
    recorder_ = std::make_unique<Recorder>(*pump_);
    // The clock holds a raw pointer to the recorder, so no tick may run once the recorder is gone.
    pump_->SetTickClock([recorder = recorder_.get()] { return recorder->now; });
  }
  void TearDown() override {
    // With the recorder gone first, a signal raised while the pump is being destroyed reaches no
    // slot.
    recorder_.reset();
    pump_.reset();
  }

  // Posts a result to the pump as the talk thread does.
  template <class T>
  void Deliver(uint32_t id, T value) {
    // The result goes to the current thread's queue, so nothing is delivered until the test ticks
    // the pump or processes events.
    net::Thread::Current()->Post(pump_.get(), id,
                                 std::make_unique<net::TypedMessageData<T>>(std::move(value)));
  }
  void DeliverPresences(int count) {
    for (int i = 0; i < count; ++i) {
      net::Status status;
      // Numbered users (u0@x, u1@x and so on) let a test check the order of delivery as well as
      // the count.
      status.jid = net::Jid("u" + std::to_string(i), "x", "");
      Deliver(jwtalk::MSG_PRESENCE, status);
    }
  }
  bool WaitFor(const std::function<bool()>& done) {
    // Events are processed during the wait; a plain sleep would keep the pump's timer from firing
    // on this thread.
    return testing_support::WaitUntilProcessingEvents(done, 10s);
  }

  std::unique_ptr<TalkPump> pump_;
  std::unique_ptr<Recorder> recorder_;
};

TEST_F(TalkPumpTest, DeliversAtMostThirtyMessagesPerTickInQueueOrder) {
  DeliverPresences(100);
  std::vector<std::size_t> per_tick;
  for (int tick = 0; tick < 5; ++tick) {
    const auto before = recorder_->presences.size();
    pump_->PumpTick();
    per_tick.push_back(recorder_->presences.size() - before);
  }
  // 100 results at 30 a tick make three full ticks and one of 10; the fifth finds the queue empty.
  EXPECT_EQ(per_tick, (std::vector<std::size_t>{30, 30, 30, 10, 0}));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(recorder_->presences[i], "u" + std::to_string(i) + "@x");
  }
}

// The time limit is looked at between messages, so a tick can overrun by one handler: at 40 ms the
// third presence is still delivered, and the other seven stay queued.
TEST_F(TalkPumpTest, ASlowHandlerEndsTheTickOnceFiftyMillisecondsHavePassed) {
  recorder_->slow_presence = true;
  DeliverPresences(10);
  pump_->PumpTick();
  EXPECT_EQ(recorder_->presences.size(), 3u);  // 20, 40, then 60 ms > 50 ms
}

TEST_F(TalkPumpTest, SleepsWhileNothingWaitsAndWakesForResultsPostedFromAnotherThread) {
  // The pump must have gone to sleep first, or the test would not show that a post wakes it.
  ASSERT_TRUE(WaitFor([&] { return !pump_->IsTicking(); }));
  // Taken here because Thread::Current() inside the lambda would name the posting thread.
  net::Thread* ui_thread = net::Thread::Current();
  std::thread talk([&] {
    for (int i = 0; i < 40; ++i) {
      net::Status status;
      status.jid = net::Jid("u" + std::to_string(i), "x", "");
      ui_thread->Post(pump_.get(), jwtalk::MSG_PRESENCE,
                      std::make_unique<net::TypedMessageData<net::Status>>(status));
    }
    net::Status later;
    later.jid = net::Jid("later", "x", "");
    // The delayed result waits in the UI thread's queue, so it still arrives after the posting
    // thread has ended.
    ui_thread->PostDelayed(300, pump_.get(), jwtalk::MSG_PRESENCE,
                           std::make_unique<net::TypedMessageData<net::Status>>(later));
  });
  talk.join();
  // More than one tick's worth, then one due only after the queue ran dry.
  ASSERT_TRUE(WaitFor([&] { return recorder_->presences.size() == 41; }));
  EXPECT_EQ(recorder_->presences.back(), "later@x");
  EXPECT_TRUE(WaitFor([&] { return !pump_->IsTicking(); }));
}

TEST_F(TalkPumpTest, TakesTheServerTimeFromTheSecondToLastTicketField) {
  struct Case {
    const char* ticket;
    int64_t server_time;  // after the ticket, with 1000 from the first one
  };
  // The rows build on each other: a field that is not accepted leaves the time of the row before.
  // Thus "notanumber" and the field with a leading space keep 2000, and the value beyond 32 bits
  // keeps -5.
  const Case cases[] = {
      {"user$key$1000$sig", 1000}, {"a$2000$b", 2000}, {"a$b$notanumber$c", 2000},
      {"no-dollar-at-all", 2000},  {"$ 3000$x", 2000}, {"x$-5$y", -5},
      {"a$99999999999$b", -5},  // beyond 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticket);
    // The std::string matters: a bare const char* would make a payload of another type.
    Deliver(jwtalk::MSG_TICKET, std::string(c.ticket));
    pump_->PumpTick();
    // The ticket itself is stored even when its time field is not accepted.
    EXPECT_EQ(pump_->GetSessionTicket(), c.ticket);
    // The clock moves with the seconds since the ticket; none have passed in this test.
    EXPECT_NEAR(static_cast<double>(pump_->GetServerTime()), static_cast<double>(c.server_time), 1);
  }
}

// One posted list gives two signals within a single tick: the list itself, and a presence whose
// user part is GotPresence.
TEST_F(TalkPumpTest, RaisesTheBlockedListThenThePresenceMarker) {
  Deliver(jwtalk::MSG_BLOCKED_LIST, std::vector<net::Jid>{net::Jid("a@b"), net::Jid("c@d")});
  pump_->PumpTick();
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"blocked 2"}));
  EXPECT_EQ(
      recorder_->presences,
      (std::vector<std::string>{net::Jid("GotPresence", jwtalk::ChatServerDomain(), "").Str()}));
}

TEST_F(TalkPumpTest, AbortDropsQueuedPresenceAndReportsTheCloseWithoutAClient) {
  DeliverPresences(5);
  // No tick has run yet, so all five presences are still in the queue when the login is aborted.
  pump_->AbortLogin();
  ASSERT_TRUE(WaitFor([&] { return pump_->GetState() == jwtalk::PUMP_CLOSED; }));
  EXPECT_TRUE(recorder_->presences.empty());
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"changing 4", "changed 4"}));
}

TEST_F(TalkPumpTest, DropsRequestsWhileOfflineAndPingsOnlyWhenOnline) {
  talk_test::LogCapture log;
  pump_->PostString(jwtalk::MSG_MESSAGE, "hello");
  // MSG_LOGIN alone does not make the pump online, so the KeepAlive after it posts no ping. The
  // engine's STATE_OPEN brings the change.
  Deliver(jwtalk::MSG_LOGIN, std::string("ann@example.test/pc"));  // signed on, still not online
  pump_->PumpTick();
  pump_->KeepAlive();
  Deliver(jwtalk::MSG_ENGINE_STATE, net::XmppEngine::STATE_OPEN);
  pump_->PumpTick();
  ASSERT_EQ(pump_->GetState(), jwtalk::PUMP_ONLINE);
  pump_->KeepAlive();
  // No client was ever logged in, so even the ping posted while online is refused, and the log
  // line is how the test sees it.
  ASSERT_TRUE(WaitFor([&] { return log.Contains("error state, id:43"); }));
  EXPECT_TRUE(log.Contains("error state, id:27"));
  const auto all = log.all();
  EXPECT_EQ(all.find("error state, id:43"), all.rfind("error state, id:43")) << "one ping only";
}

TEST_F(TalkPumpTest, ReconnectsAfterASocketErrorAndEndsClosedWhenNothingIsLeft) {
  talk_test::LogCapture log;
  net::XmppClientSettings settings;
  settings.set_user("ann");
  settings.set_pass(net::CryptString("pw"));
  settings.set_host(jwtalk::ChatServerDomain());
  // Nothing listens on the free port, so the connection is refused at once and no timeout has to
  // pass.
  settings.set_server(net::SocketAddress("127.0.0.1", testing_support::FreeLoopbackPort()));
  pump_->Login(settings);
  EXPECT_EQ(pump_->GetState(), jwtalk::PUMP_LOGGING_IN);
  ASSERT_TRUE(WaitFor([&] { return pump_->GetState() == jwtalk::PUMP_CLOSED; }));
  // Refused: the resolved address, then the domain (nothing), the service's proxy (nothing).
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"changing 2", "changing 3", "changed 3", "changing 5",
                                      "changed 5", "changing 4", "changed 4"}));
  // The error is still readable after the pump has closed: the engine's kind first, then a nonzero
  // code.
  EXPECT_EQ(pump_->GetLastError().first, net::XmppEngine::ERROR_SOCKET);
  EXPECT_NE(pump_->GetLastError().second, 0);
  // The recorded states cannot tell which hosts were tried; these log lines show that the attempts
  // got as far as the proxy.
  EXPECT_TRUE(log.Contains("resolve " + jwtalk::ChatProxyHost() + " to: "));
  EXPECT_TRUE(log.Contains("after RETRY_PROXY, run MSG_DISCONNECT"));
}

}  // namespace
