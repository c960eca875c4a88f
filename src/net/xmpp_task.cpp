/*
 * Lets a task exchange stanzas through the client: the constructor registers it, QueueStanza()
 * stores and wakes, NextStanza() hands out oldest first. MakeIq() builds a request whose answer
 * MatchResponseIq() recognises by id and sender.
 */
#include "net/xmpp_task.h"

#include "net/xmpp_constants.h"

namespace net {

XmppTask::XmppTask(XmppTaskParentInterface* parent, XmppEngine::HandlerLevel level)
    : Task(parent->AsTaskParent()), client_(parent->GetClient()), id_(client_->NextId()) {
  if (level != XmppEngine::HL_NONE) {
    // Remembers only a successful registration, so Unregister() skips a task the client did not
    // take.
    registered_ = client_->AddXmppTask(this, level) == XMPP_RETURN_OK;
  }
}

XmppTask::~XmppTask() { Unregister(); }

void XmppTask::Unregister() {
  if (registered_) {
    // Cleared first, so Stop() and then the destructor remove the task once.
    registered_ = false;
    client_->RemoveXmppTask(this);
  }
}

void XmppTask::Stop() {
  Unregister();
  Task::Stop();
}

XmppReturnStatus XmppTask::SendStanza(const XmlElement* stanza) {
  return client_->SendStanza(stanza);
}

void XmppTask::QueueStanza(const XmlElement* stanza) {
  // Copied, because NextStanza() gives ownership away.
  stanza_queue_.push_back(std::make_unique<XmlElement>(*stanza));
  Wake();
}

std::unique_ptr<XmlElement> XmppTask::NextStanza() {
  if (stanza_queue_.empty()) {
    return nullptr;
  }
  auto next = std::move(stanza_queue_.front());
  stanza_queue_.pop_front();
  return next;
}

std::unique_ptr<XmlElement> XmppTask::MakeIq(const std::string& type, const Jid& to,
                                             const std::string& id) {
  auto iq = std::make_unique<XmlElement>(kQnIq);
  iq->SetAttr(kQnType, type);
  if (to.IsValid()) {
    iq->SetAttr(kQnTo, to.Str());
  }
  iq->SetAttr(kQnId, id);
  return iq;
}

bool XmppTask::MatchResponseIq(const XmlElement* stanza, const Jid& to,
                               const std::string& task_id) const {
  // The type is not compared: an error answer matches as a result does.
  if (stanza->Name() != kQnIq || stanza->Attr(kQnId) != task_id) {
    return false;
  }
  const std::string& from_text = stanza->Attr(kQnFrom);
  const Jid from(from_text);
  if (to.IsValid()) {
    return from == to;
  }
  // Without a valid "to", a missing "from", the own domain or the own bare JID matches: for a@b/c,
  // b or a@b.
  if (from_text.empty()) {
    return true;
  }
  const Jid& own = client_->jid();
  return from == Jid("", own.domain(), "") || from == own.BareJid();
}

bool XmppTask::MatchRequestIq(const XmlElement* stanza, const std::string& type, const QName& qn) {
  if (stanza->Name() != kQnIq || stanza->Attr(kQnType) != type) {
    return false;
  }
  // Only the first child element is compared.
  const XmlElement* child = stanza->FirstElement();
  return child != nullptr && child->Name() == qn;
}

}  // namespace net
