#pragma once

#include "net/sigslot.h"
#include "net/task.h"
#include "net/xml_element.h"
#include "net/xmpp_task.h"

#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace talk_test {

// The XMPP client as the client's tasks see it, without a connection: tasks are parented to
// it and run by it, what they send is recorded, and Deliver() hands a stanza to the registered
// handlers level by level, as the engine does. Test thread only.
class FakeTaskClient final : public net::TaskRunner,
                             public net::XmppClientInterface,
                             public net::XmppTaskParentInterface {
 public:
  explicit FakeTaskClient(const std::string& own_jid = "alice@chat.example/pc");
  ~FakeTaskClient() override;

  // Parses `xml`, offers it to the handlers and runs the tasks. True when a handler claimed
  // it; false also for a text that is not well-formed.
  bool Deliver(const std::string& xml);
  // Runs the tasks and the test thread's queue (deadline messages) for `ms` milliseconds.
  void RunFor(int ms);

  // Every stanza sent so far, as Str() writes it; TakeSent() also forgets them.
  [[nodiscard]] const std::vector<std::string>& sent() const { return sent_; }
  std::vector<std::string> TakeSent();
  void set_refuse_sends(bool refuse) { refuse_sends_ = refuse; }

  // net::TaskRunner
  void WakeTasks() override { wake_pending_ = true; }
  int64_t CurrentTime() override;

  // net::XmppClientInterface
  const net::Jid& jid() const override { return jid_; }
  std::string NextId() override { return std::to_string(++next_id_); }
  net::XmppReturnStatus SendStanza(const net::XmlElement* stanza) override;
  net::XmppReturnStatus AddXmppTask(net::XmppStanzaHandler* handler,
                                    net::XmppEngine::HandlerLevel level) override;
  net::XmppReturnStatus RemoveXmppTask(net::XmppStanzaHandler* handler) override;
  net::XmppEngine::State GetState() const override { return net::XmppEngine::STATE_OPEN; }

  // net::XmppTaskParentInterface
  net::TaskParent* AsTaskParent() override { return this; }
  net::XmppClientInterface* GetClient() override { return this; }

  void Run();  // runs the tasks until none is woken

 private:
  net::Jid jid_;
  int next_id_ = 0;
  bool wake_pending_ = false;
  bool refuse_sends_ = false;
  std::vector<std::string> sent_;
  std::multimap<int, net::XmppStanzaHandler*> handlers_;  // by level, in registration order
};

// Keeps every value a signal raised; connect with signal.connect(&collector, &Collector::On).
template <class Arg>
class Collector : public sigslot::has_slots<> {
 public:
  void On(Arg value) { values.emplace_back(value); }
  std::vector<std::decay_t<Arg>> values;
};

// The canonical form of an XML text: parsed and written again by net::XmlElement. A text
// that is not well-formed comes back marked, so that it can never equal a stanza.
[[nodiscard]] std::string Canonical(const std::string& xml);

}  // namespace talk_test
