/*
 * Sorts out contact presences and reports them as net::Status records. HandleStanza() claims and
 * queues what passes its filters; ProcessStart() later takes the stanzas from the queue, parses
 * each with ParsePresence() and raises the signal. The parser depends on no task state, so it can
 * be used alone.
 */
#include "talk/presence_push_task.h"

#include "net/xml_element.h"
#include "talk/xmpp_names.h"

namespace jwtalk {
namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Missing or unknown text counts as online, so an unfamiliar show value does not make a contact
// look absent.
int32_t ShowFromText(const std::string& text) {
  if (text == "away") {
    return net::Status::kShowAway;
  }
  if (text == "xa") {
    return net::Status::kShowXa;
  }
  if (text == "dnd") {
    return net::Status::kShowDnd;
  }
  if (text == kStrChat) {
    return net::Status::kShowChat;
  }
  if (text == "invisible") {
    return net::Status::kShowInvisible;
  }
  return net::Status::kShowOnline;
}

}  // namespace

// With the text "share voice" and the word "voice", the match starts at 6 after a space and ends
// at 11, the text's size, so the result is true. In "voices" the following letter makes it false.
bool ContainsWord(std::string_view text, std::string_view word) {
  const std::size_t at = text.find(word);
  if (at == std::string_view::npos) {
    return false;
  }
  const std::size_t after = at + word.size();
  return (at == 0 || IsBlank(text[at - 1])) && (after == text.size() || IsBlank(text[after]));
}

bool PresencePushTask::HandleStanza(const net::XmlElement* stanza) {
  if (stanza->Name() != net::kQnPresence) {
    return false;
  }
  // An available presence has no type. Other types, such as subscription requests and errors, stay
  // unclaimed for other handlers.
  if (stanza->HasAttr(net::kQnType) && stanza->Attr(net::kQnType) != kStrUnavailable) {
    return false;
  }
  // Either group-chat element marks a room's presence, which must not appear as a contact's.
  if (stanza->FirstNamed(kQnMucX) != nullptr || stanza->FirstNamed(kQnMucUserX) != nullptr) {
    return false;
  }
  QueueStanza(stanza);
  return true;
}

int PresencePushTask::ProcessStart() {
  const auto stanza = NextStanza();
  // An empty queue blocks the task; after a report it returns to the start state, so the queue is
  // drained one stanza per step.
  if (stanza == nullptr) {
    return STATE_BLOCKED;
  }
  SignalStatusUpdate(ParsePresence(*stanza));
  return STATE_START;
}

net::Status ParsePresence(const net::XmlElement& presence) {
  net::Status status;
  status.jid = net::Jid(presence.Attr(net::kQnFrom));
  // Only the sender is filled in for an unavailable presence; the other fields keep their
  // defaults.
  if (presence.Attr(net::kQnType) == kStrUnavailable) {
    return status;
  }
  status.available = true;
  if (const net::XmlElement* e = presence.FirstNamed(kQnStatus)) {
    status.status_present = true;
    status.status = e->BodyText();
  }
  if (const net::XmlElement* e = presence.FirstNamed(kQnRichStatus)) {
    status.rich_status = "<a>" + e->BodyText() + "</a>";
  }
  if (const net::XmlElement* e = presence.FirstNamed(kQnVip)) {
    // Text that is not a number gives kNoVip here, while a bad priority below keeps the record's
    // default.
    status.vip = StrictInt32(e->BodyText()).value_or(net::Status::kNoVip);
  }
  if (const net::XmlElement* e = presence.FirstNamed(kQnPriority)) {
    status.priority = StrictInt32(e->BodyText()).value_or(status.priority);
  }
  const net::XmlElement* show = presence.FirstNamed(kQnShow);
  status.show = show == nullptr || !show->HasChildren() ? net::Status::kShowOnline
                                                        : ShowFromText(show->BodyText());
  if (const net::XmlElement* caps = presence.FirstNamed(kQnCaps)) {
    status.capabilities_present = true;
    // Version and features are read only under the service's own node, since another client's
    // values would mean something else. Such a client still counts as having capabilities.
    if (caps->Attr(kQnNode) == Service().caps_node) {
      status.client_version = caps->Attr(kQnVer);
      const std::string& ext = caps->Attr(kQnExt);
      status.voice = ContainsWord(ext, kStrVoiceFeature);
      status.share = ContainsWord(ext, kStrShareFeature);
    }
  }
  if (const net::XmlElement* delay = presence.FirstNamed(kQnLegacyDelayX)) {
    status.stamp = delay->Attr(kQnStamp);
  }
  if (const net::XmlElement* photo = PhotoUpdateValue(presence)) {
    status.photo = photo->BodyText();
  }
  return status;
}

}  // namespace jwtalk
