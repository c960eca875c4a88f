/*
 * Runs an XMPP client and its tasks on a thread of their own, while the test drives them from
 * outside. The client, its tasks and the stored answers are touched on that thread, through Invoke
 * or a posted message. Login comes first, because Run and all that builds on it use the client it
 * creates. Once the stream is open, an AnswerCatcher files iq answers by id, and AnswerTo polls
 * for the one it wants.
 */
#include "task_session.h"

#include "net/xml_element.h"
#include "support/wait_until.h"
#include "talk/plain_auth.h"
#include "talk/xmpp_socket.h"

#include <gtest/gtest.h>

#include <string_view>

namespace talk_test {
namespace {

constexpr uint32_t kRunTasks = 1;

// Sees every stanza and keeps each iq answer, written out, by its id.
class AnswerCatcher final : public net::XmppTask {
 public:
  // The map belongs to the session and must outlive this task.
  AnswerCatcher(net::XmppTaskParentInterface* parent, std::map<std::string, std::string>* answers)
      : XmppTask(parent, net::XmppEngine::HL_PEEK), answers_(answers) {}

 protected:
  // Blocked keeps the task alive to receive stanzas; it has no work of its own to finish.
  int ProcessStart() override { return STATE_BLOCKED; }
  // Returning false leaves the stanza to the other tasks. A second answer with the same id
  // replaces the first.
  bool HandleStanza(const net::XmlElement* stanza) override {
    const std::string& type = stanza->Attr(net::QName("", "type"));
    if (stanza->Name() == net::QName("jabber:client", "iq") &&
        (type == "result" || type == "error")) {
      (*answers_)[stanza->Attr(net::QName("", "id"))] = stanza->Str();
    }
    return false;
  }

 private:
  std::map<std::string, std::string>* answers_;
};

}  // namespace

TaskSession::TaskSession() { thread_.Start(); }

TaskSession::~TaskSession() {
  // The client and its tasks are taken down on the thread they run on, so this must happen before
  // the thread stops.
  thread_.Invoke([this] {
    if (client_ != nullptr) {
      client_->Disconnect();
    }
    DeleteTasks();
  });
  thread_.Stop();
}

bool TaskSession::Login(const net::XmppClientSettings& settings,
                        std::chrono::milliseconds deadline) {
  // A CLOSED left from the earlier stream would end the wait below at once.
  state_ = net::XmppEngine::STATE_NONE;  // a session may sign on again after its stream ended
  thread_.Invoke([this, settings] {
    auto client = std::make_unique<net::XmppClient>(this);
    // Connected before Connect, so that no state change is missed.
    client->SignalStateChange.connect(this, &TaskSession::OnStateChange);
    client->Connect(settings, "en", std::make_unique<jwtalk::XmppSocket>(true, settings),
                    std::make_unique<jwtalk::PlainAuth>(settings.user(), settings.pass(),
                                                        /*allow_plain=*/false));
    client->SignalDone.connect(this, &TaskSession::OnClientDone);
    client_ = net::StartTask(std::move(client));
  });
  // A closed stream ends the wait too, so a refused login returns early instead of using up the
  // deadline.
  const bool open =
      testing_support::WaitUntil(
          [this] {
            return state_ == net::XmppEngine::STATE_OPEN || state_ == net::XmppEngine::STATE_CLOSED;
          },
          deadline) &&
      state_ == net::XmppEngine::STATE_OPEN;
  if (open) {
    Run([this](net::XmppClient* client) {
      net::StartTask(std::make_unique<AnswerCatcher>(client, &answers_));
    });
  }
  return open;
}

void TaskSession::Run(const std::function<void(net::XmppClient*)>& fn) {
  // Invoke returns only after fn has run, which is why capturing by reference is fine here.
  thread_.Invoke([&] { fn(client_); });
}

void TaskSession::SendXml(const std::string& xml) {
  Run([&](net::XmppClient* client) {
    auto stanza = net::XmlElement::ForStr(xml);
    // A failed ASSERT leaves only this lambda: the failure is recorded, nothing is sent and
    // SendXml returns normally.
    ASSERT_NE(stanza, nullptr) << xml;
    client->SendStanza(stanza.get());
  });
}

bool TaskSession::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  // The condition runs on the session's thread, so it may read what slots write there without a
  // lock.
  return testing_support::WaitUntil([&] { return thread_.Invoke([&] { return done(); }); },
                                    deadline);
}

bool TaskSession::SendIqAndWaitForAnswer(const std::string& xml,
                                         std::chrono::milliseconds deadline) {
  // An error answer counts as an answer; only silence until the deadline gives false.
  return !AnswerTo(xml, deadline).empty();
}

std::string TaskSession::AnswerTo(const std::string& xml, std::chrono::milliseconds deadline) {
  const auto iq = net::XmlElement::ForStr(xml);
  if (iq == nullptr) {
    ADD_FAILURE() << xml;
    return {};
  }
  const std::string id = iq->Attr(net::QName("", "id"));
  // Erased before sending, so that an answer to an earlier request with the same id is not taken
  // for this one.
  thread_.Invoke([&] { answers_.erase(id); });
  SendXml(xml);
  std::string answer;
  (void)WaitFor(
      [&] {
        const auto found = answers_.find(id);
        if (found != answers_.end()) {
          answer = found->second;
        }
        return !answer.empty();
      },
      deadline);
  return answer;
}

void TaskSession::WakeTasks() { thread_.Post(this, kRunTasks); }

int64_t TaskSession::CurrentTime() {
  // The steady clock keeps task timeouts unaffected by changes to the system time.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TaskSession::OnMessage(net::Message* msg) {
  if (msg->message_id == kRunTasks) {
    RunTasks();
  }
}

}  // namespace talk_test
