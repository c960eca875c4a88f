#pragma once

#include "net/message_queue.h"
#include "net/xml_element.h"
#include "net/xmpp_task.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace jwtalk {

// What every task of the client shares: one prepared stanza, sent by the first step. As it
// stands this is the send-only shape: done once the engine took the stanza, error when it
// refused. Talk thread; the task runner owns the task once it is started.
class ClientTask : public net::XmppTask {
 public:
  explicit ClientTask(net::XmppTaskParentInterface* parent,
                      net::XmppEngine::HandlerLevel level = net::XmppEngine::HL_NONE);

  [[nodiscard]] const net::XmlElement* prepared() const { return prepared_.get(); }

 protected:
  void Prepare(std::unique_ptr<net::XmlElement> stanza) { prepared_ = std::move(stanza); }
  // True when the engine took the prepared stanza.
  [[nodiscard]] bool SendPrepared();
  int ProcessStart() override;

 private:
  std::unique_ptr<net::XmlElement> prepared_;
};

// The request-and-response shape: sends the prepared stanza and waits for its answer, which
// the subclass's HandleStanza() recognises and then calls Finish(). An answer that does not
// come within the response time-out ends the task in error after OnTimeout() has reported the
// failure, so that no request waits for ever.
class RequestTask : public ClientTask {
 public:
  static constexpr std::chrono::milliseconds kDefaultResponseTimeout{30000};

  using ClientTask::ClientTask;
  void SetResponseTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

 protected:
  void Finish();  // the answer is in: the task ends at its next step
  void Fail();    // the answer is an error: the task ends in error at its next step
  // Reports a request that got no answer in time; the default reports nothing.
  virtual void OnTimeout() {}
  int ProcessStart() override;
  int ProcessResponse() override;

 private:
  // Wakes the task when the time-out has passed. Destroyed with the task, which takes its
  // delayed message off the talk thread's queue.
  class Deadline : public net::MessageHandler {
   public:
    explicit Deadline(RequestTask* task) : task_(task) {}
    void OnMessage(net::Message* msg) override;
    bool expired = false;

   private:
    RequestTask* task_;
  };

  std::chrono::milliseconds timeout_ = kDefaultResponseTimeout;
  Deadline deadline_{this};
  bool done_ = false;
  bool failed_ = false;
};

// Listener tasks take their stanzas in HandleStanza(); their steps have nothing to do.
class ListenerTask : public net::XmppTask {
 public:
  explicit ListenerTask(net::XmppTaskParentInterface* parent)
      : net::XmppTask(parent, net::XmppEngine::HL_TYPE) {}

 protected:
  int ProcessStart() override { return STATE_BLOCKED; }
};

// No sender, the own server or the own bare address: where pushes about the own account may
// come from (the sender rule of MatchResponseIq with no expected sender).
[[nodiscard]] bool IsFromOwnAccount(const net::XmlElement& stanza, const net::Jid& own);
// Answers an iq get or set that a task took with an empty result, as RFC 6120 asks.
void AcknowledgeIq(net::XmppClientInterface* client, const net::XmlElement& iq);

// The "EXTVAL" under "photo" under the stanza's photo-update "x"; null when any is missing.
[[nodiscard]] const net::XmlElement* PhotoUpdateValue(const net::XmlElement& stanza);

// A strict decimal integer (the whole text, optional sign, in range), for "vip" texts.
[[nodiscard]] std::optional<int32_t> StrictInt32(const std::string& text);
// The decimal integer at the start of the text, as C's atoi reads it (no digits: 0), clamped
// to the 32-bit range.
[[nodiscard]] int32_t LeadingInt32(const std::string& text);

}  // namespace jwtalk
