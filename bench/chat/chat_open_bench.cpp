// Opening a one-to-one chat whose encrypted history holds 500 messages (an emoticon in one
// body of five), to the first paint of its history view. Targets: at most 250 ms, and the
// history part at most three times the same bodies appended as plain blocks to a
// QTextDocument in the same run.
#include "chat/chat_session.h"
#include "chat/chat_test_env.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"

#include <QApplication>
#include <QDateTime>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMessages = 500;


std::string Body(int i) {
  std::string body = "Message " + std::to_string(i) + ": 明天下午三点开会，别忘了带电脑";
  if (i % 5 == 0) body += " :)";
  return body;
}

// Runs until the widget has painted once; false after five seconds.
class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(QWidget& widget) { widget.installEventFilter(this); }
  bool Wait() {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!painted_ && Clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return painted_;
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_ = true;
    return false;
  }

 private:
  bool painted_ = false;
};

struct StoredChat {
  StoredChat() {
    client.data->GetSelf()->name = "Me";
    peer = client.AddFriend("1002@" + jwtalk::ChatServerDomain(), "Alice Walker");
    client.SetOnline(peer);
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < kMessages; ++i) {
      jwtalk::Message m = i % 2 == 0 ? chat_test::Incoming(peer->jid.Str() + "/pc", Body(i))
                                     : chat_test::Incoming(client.data->GetSelf()->jid.Str(),
                                                           Body(i));
      if (i % 2 != 0) m.to = peer->jid;
      m.time = now - (kMessages - i) * 60;
      client.data->AddHistory(m);
    }
    client.config.SetUserInt("chat.show-history_-number", kMessages);
  }
  chat_test::FakeClient client;
  jwtalk::Buddy* peer = nullptr;
};

void BM_OpenChatWith500StoredMessages(benchmark::State& state) {
  // The application ends with the run: Qt's own statics are gone by the time a static one
  // would be destroyed.
  static int argc = 1;
  static char name[] = "chat_open_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  StoredChat stored;
  double open_ms = 0;
  double history_ratio = 0;
  double load_ms = 0;
  double history_ms = 0;
  int runs = 0;
  for (auto _ : state) {
    jwtalk::ChatWindowViews views;
    auto session = std::make_unique<jwtalk::ChatSession>(stored.client, views);
    views.Attach(session.get());
    const auto start = Clock::now();
    jwtalk::Conversation* c = session->OpenChatWith(*stored.peer);
    auto* w = c != nullptr ? dynamic_cast<jwtalk::ChatWindow*>(c->window.get()) : nullptr;
    if (w == nullptr) {
      state.SkipWithError("no chat window");
      return;
    }
    FirstPaint painted(*w->history().viewport());
    if (!painted.Wait()) {
      state.SkipWithError("the chat window never painted its history");
      return;
    }
    open_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    // The history part alone, against plain blocks of the same bodies.
    w->history().Clear();
    const auto history_start = Clock::now();
    w->ShowHistoryAtOpen();
    const auto history_time = Clock::now() - history_start;
    std::vector<jwtalk::Message> loaded;
    const auto load_start = Clock::now();
    (void)stored.client.data->LoadHistory(c->GetJidText(), loaded, c->kind, 0, 0);
    load_ms += std::chrono::duration<double, std::milli>(Clock::now() - load_start).count();
    history_ms += std::chrono::duration<double, std::milli>(history_time).count();
    // The plain document is laid out at the view's width too, or it would measure no layout.
    QTextDocument plain;
    plain.setTextWidth(w->history().viewport()->width());
    QTextCursor cursor(&plain);
    const auto plain_start = Clock::now();
    for (int i = 0; i < kMessages; ++i) {
      cursor.insertBlock();
      cursor.insertText(QString::fromStdString(Body(i)));
    }
    (void)plain.size();  // lays it out
    const auto plain_time = Clock::now() - plain_start;
    history_ratio += static_cast<double>(history_time.count()) /
                     static_cast<double>(std::max<int64_t>(1, plain_time.count()));
    ++runs;
    w->Close();
    session.reset();
  }
  state.counters["open_ms"] = open_ms / std::max(runs, 1);                    // target <= 250
  state.counters["history_ms"] = history_ms / std::max(runs, 1);
  state.counters["of_it_db_load_ms"] = load_ms / std::max(runs, 1);
  state.counters["history_per_plain"] = history_ratio / std::max(runs, 1);  // target <= 3
}
BENCHMARK(BM_OpenChatWith500StoredMessages)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
