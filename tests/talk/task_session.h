#pragma once

#include "net/message_queue.h"
#include "net/task.h"
#include "net/thread.h"
#include "net/xmpp_client.h"
#include "net/xmpp_client_settings.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace talk_test {

// One signed-on account against a real server, on a talk thread of its own: the client's
// socket stack and authenticator from src/talk, and tasks created on that thread through
// Run(). Test code runs on the gtest thread.
class TaskSession final : public net::TaskRunner, public net::MessageHandler {
 public:
  TaskSession();
  ~TaskSession() override;

  // Signs on, also again after the stream ended; true once the stream is open.
  bool Login(const net::XmppClientSettings& settings, std::chrono::milliseconds deadline);
  // Runs `fn` on the talk thread with the client and returns when it ran.
  void Run(const std::function<void(net::XmppClient*)>& fn);
  // Sends one stanza written as XML (which must parse) from the talk thread.
  void SendXml(const std::string& xml);
  // Waits until `done`, checked on the talk thread, holds.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline);
  // Sends an IQ written as XML and waits until the server's answer with its id has come in,
  // so that what the IQ changed is in place before another account looks.
  bool SendIqAndWaitForAnswer(const std::string& xml, std::chrono::milliseconds deadline);
  // The same, answering the answer written out ("" when none came in time).
  std::string AnswerTo(const std::string& xml, std::chrono::milliseconds deadline);

  void WakeTasks() override;
  int64_t CurrentTime() override;
  void OnMessage(net::Message* msg) override;

 private:
  void OnStateChange(net::XmppEngine::State state) { state_ = state; }
  void OnClientDone() { client_ = nullptr; }

  net::Thread thread_;
  net::XmppClient* client_ = nullptr;  // talk thread; owned by the runner
  std::atomic<int> state_{net::XmppEngine::STATE_NONE};
  std::map<std::string, std::string> answers_;  // talk thread: iq answers by id, written out
};

}  // namespace talk_test
