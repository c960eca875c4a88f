#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "net/task.h"
#include "net/xmpp_engine.h"

#include <deque>
#include <memory>
#include <string>

namespace net {

// What a task needs of the XMPP client it runs under.
class XmppClientInterface {
 public:
  virtual ~XmppClientInterface() = default;
  [[nodiscard]] virtual const Jid& jid() const = 0;  // the own full address once bound
  [[nodiscard]] virtual std::string NextId() = 0;
  virtual XmppReturnStatus SendStanza(const XmlElement* stanza) = 0;
  virtual XmppReturnStatus AddXmppTask(XmppStanzaHandler* handler,
                                       XmppEngine::HandlerLevel level) = 0;
  virtual XmppReturnStatus RemoveXmppTask(XmppStanzaHandler* handler) = 0;
  [[nodiscard]] virtual XmppEngine::State GetState() const = 0;
};

// What an XMPP task can be parented to: the client, or another XMPP task.
class XmppTaskParentInterface {
 public:
  virtual ~XmppTaskParentInterface() = default;
  [[nodiscard]] virtual TaskParent* AsTaskParent() = 0;
  [[nodiscard]] virtual XmppClientInterface* GetClient() = 0;
};

// A task that speaks XMPP: it registers its HandleStanza() with the client at its handler
// level, and has the helpers that request/response, send-only and listener tasks share. Its
// identifier, fresh from the client, serves as the id of the iq it sends. Talk thread.
class XmppTask : public Task,
                 public XmppStanzaHandler,
                 public XmppTaskParentInterface,
                 public sigslot::has_slots<> {
 public:
  explicit XmppTask(XmppTaskParentInterface* parent,
                    XmppEngine::HandlerLevel level = XmppEngine::HL_NONE);
  ~XmppTask() override;

  [[nodiscard]] const std::string& task_id() const { return id_; }
  void set_task_id(const std::string& id) { id_ = id; }

  [[nodiscard]] TaskParent* AsTaskParent() override { return this; }
  [[nodiscard]] XmppClientInterface* GetClient() override { return client_; }

  bool HandleStanza(const XmlElement*) override { return false; }

 protected:
  XmppReturnStatus SendStanza(const XmlElement* stanza);
  // Keeps a copy of the stanza for a later step, and wakes the task.
  void QueueStanza(const XmlElement* stanza);
  // The oldest queued stanza, or null.
  [[nodiscard]] std::unique_ptr<XmlElement> NextStanza();

  // <iq type=... to=... id=...> with "to" left out for an empty address.
  [[nodiscard]] static std::unique_ptr<XmlElement> MakeIq(const std::string& type, const Jid& to,
                                                          const std::string& id);
  // An iq whose id is `task_id` and whose sender is `to`, or, for an empty `to`, nobody, the
  // own server or the own bare address. The type is left to the caller.
  [[nodiscard]] bool MatchResponseIq(const XmlElement* stanza, const Jid& to,
                                     const std::string& task_id) const;
  // An iq of `type` whose first child element is named `qn`.
  [[nodiscard]] static bool MatchRequestIq(const XmlElement* stanza, const std::string& type,
                                           const QName& qn);

  void Stop() override;

 private:
  void Unregister();

  XmppClientInterface* client_;
  std::string id_;
  std::deque<std::unique_ptr<XmlElement>> stanza_queue_;
  bool registered_ = false;
};

}  // namespace net
