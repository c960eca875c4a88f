/*
 * Builds the XML stanza for an outgoing message and hands it to the task's Prepare.
 * MakeMessageStanza is a free function that needs only the record, so it works without a task or a
 * connection.
 */
#include "talk/message_out_task.h"

#include "talk/xmpp_names.h"

namespace jwtalk {

void MessageOutTask::Send(const Message& message) { Prepare(MakeMessageStanza(message)); }

std::unique_ptr<net::XmlElement> MakeMessageStanza(const Message& message) {
  auto stanza = std::make_unique<net::XmlElement>(net::kQnMessage);
  // Any resource in the recipient's JID is dropped here.
  stanza->SetAttr(net::kQnTo, message.to.BareJid().Str());
  if (message.type == Message::kChat) {
    stanza->SetAttr(net::kQnType, kStrChat);
  } else if (message.type == Message::kGroupChat) {
    stanza->SetAttr(net::kQnType, kStrGroupChat);
  }
  // User data and format go out only along with a body, and the subject only when the body is
  // empty.
  if (!message.body.empty()) {
    stanza->AddElement(std::make_unique<net::XmlElement>(kQnBody))->SetBodyText(message.body);
    if (!message.param.empty()) {
      stanza->AddElement(std::make_unique<net::XmlElement>(kQnUsrData))->SetBodyText(message.param);
    }
    if (message.has_format) {
      net::XmlElement* format = stanza->AddElement(std::make_unique<net::XmlElement>(kQnFormat));
      format->SetAttr(kQnInk, std::to_string(message.ink));
      format->SetAttr(kQnHeight, std::to_string(message.height));
      format->SetAttr(kQnBold, message.bold ? "1" : "0");
      format->SetAttr(kQnItalic, message.italic ? "1" : "0");
      format->SetAttr(kQnFace, message.face);
    }
  } else if (!message.subject.empty()) {
    stanza->AddElement(std::make_unique<net::XmlElement>(kQnSubject))->SetBodyText(message.subject);
  }
  // State 6 is sent as the service's shake element, not as a chat state. A state for which
  // ChatStateName gives no name adds nothing.
  if (message.state == 6) {
    stanza->AddElement(std::make_unique<net::XmlElement>(Service().shake));
  } else if (const std::string_view state = ChatStateName(message.state); !state.empty()) {
    stanza->AddElement(std::make_unique<net::XmlElement>(net::QName(kNsChatStates, state)));
  }
  return stanza;
}

}  // namespace jwtalk
