/*
 * Plays the XMPP client for tasks under test: stanzas they send are stored as text, and Deliver()
 * passes parsed stanzas to the handlers they registered. Tasks advance only when Run() is reached,
 * directly or through Deliver(), RunFor() or TakeSent(); WakeTasks() merely sets the flag that
 * Run() looks at.
 */
#include "fake_task_client.h"

#include "net/thread.h"

#include <chrono>

namespace talk_test {

FakeTaskClient::FakeTaskClient(const std::string& own_jid) : jid_(own_jid) {}

// The tasks are deleted here, while handlers_ still exists, because a task may unregister its
// handler as it goes.
FakeTaskClient::~FakeTaskClient() { DeleteTasks(); }

int64_t FakeTaskClient::CurrentTime() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void FakeTaskClient::Run() {
  while (wake_pending_) {
    // Cleared before the tasks run, so that a wake raised during RunTasks() leads to another round
    // instead of being lost.
    wake_pending_ = false;
    RunTasks();
  }
}

bool FakeTaskClient::Deliver(const std::string& xml) {
  auto stanza = net::XmlElement::ForStr(xml);
  if (stanza == nullptr) {
    return false;
  }
  // Tasks already woken run first, so a handler registered in a task's first step is there for
  // this stanza.
  Run();
  bool claimed = false;
  for (int level = net::XmppEngine::HL_PEEK; level < net::XmppEngine::HL_COUNT && !claimed;
       ++level) {
    // A copy: handlers may remove themselves while the stanza is offered.
    std::vector<net::XmppStanzaHandler*> at_level;
    for (auto [it, end] = handlers_.equal_range(level); it != end; ++it) {
      at_level.push_back(it->second);
    }
    for (net::XmppStanzaHandler* handler : at_level) {
      bool still_there = false;
      for (auto [it, end] = handlers_.equal_range(level); it != end; ++it) {
        still_there = still_there || it->second == handler;
      }
      // Only the pointer is compared until the handler is known to be registered still. At the
      // peek level the result is ignored: such a handler sees the stanza but cannot claim it.
      if (still_there && handler->HandleStanza(stanza.get()) && level != net::XmppEngine::HL_PEEK) {
        claimed = true;
        break;
      }
    }
  }
  Run();
  return claimed;
}

void FakeTaskClient::RunFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    net::Thread::Current()->ProcessMessages(5);
    Run();
  }
}

std::vector<std::string> FakeTaskClient::TakeSent() {
  Run();
  std::vector<std::string> taken;
  taken.swap(sent_);
  return taken;
}

net::XmppReturnStatus FakeTaskClient::SendStanza(const net::XmlElement* stanza) {
  if (refuse_sends_) {
    return net::XMPP_RETURN_BADSTATE;
  }
  sent_.push_back(stanza->Str());
  return net::XMPP_RETURN_OK;
}

net::XmppReturnStatus FakeTaskClient::AddXmppTask(net::XmppStanzaHandler* handler,
                                                  net::XmppEngine::HandlerLevel level) {
  handlers_.emplace(level, handler);
  return net::XMPP_RETURN_OK;
}

net::XmppReturnStatus FakeTaskClient::RemoveXmppTask(net::XmppStanzaHandler* handler) {
  std::erase_if(handlers_, [handler](const auto& entry) { return entry.second == handler; });
  return net::XMPP_RETURN_OK;
}

std::string Canonical(const std::string& xml) {
  auto element = net::XmlElement::ForStr(xml);
  return element == nullptr ? "(not well-formed) " + xml : element->Str();
}

}  // namespace talk_test
