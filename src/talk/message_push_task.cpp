/*
 * Turns incoming message stanzas into Message records and signals them. HandleStanza passes each
 * stanza with the current time to ParseChatMessage, which settles the kind first, then copies the
 * content, and last replaces the time if the stanza carries a readable delay stamp. Stanzas that
 * give no record are answered with false and raise no signal.
 */
#include "talk/message_push_task.h"

#include "base/time_parse.h"
#include "talk/xmpp_names.h"

#include <ctime>
#include <string_view>

namespace jwtalk {
namespace {

constexpr int32_t kMinHeight = 8;
constexpr int32_t kMaxHeight = 50;
constexpr uint32_t kMaxInk = 0xFFFFFF;

// Fills the five format fields only when every attribute passes.
void ReadFormat(const net::XmlElement& format, Message& message) {
  const int32_t ink = LeadingInt32(format.Attr(kQnInk));
  // The cast lets one comparison check both ends: -1 becomes 0xFFFFFFFF and fails like any value
  // above 0xFFFFFF.
  if (static_cast<uint32_t>(ink) > kMaxInk) {
    return;
  }
  const int32_t height = LeadingInt32(format.Attr(kQnHeight));
  if (height < kMinHeight || height > kMaxHeight) {
    return;
  }
  const bool bold = LeadingInt32(format.Attr(kQnBold)) != 0;
  const bool italic = LeadingInt32(format.Attr(kQnItalic)) != 0;
  const std::string& face = format.Attr(kQnFace);
  if (face.empty()) {
    return;
  }
  // Nothing is written before this point, so a rejected format leaves the record's defaults whole
  // and has_format unset.
  message.ink = ink;
  message.height = height;
  message.bold = bold;
  message.italic = italic;
  message.face = face;
  message.has_format = true;
}

std::optional<int64_t> ParseDelayStamp(const std::string& stamp) {
  std::tm utc{};
  const char* end = jwbase::ParseTimeText(stamp.c_str(), "%Y-%m-%dT%H:%M:%S", &utc);
  // For a time ending in "05.250Z" the parser stops at the point; the loop steps over it and the
  // digits and leaves end at "Z".
  if (end != nullptr && *end == '.') {  // servers may add fractions of a second
    do {
      ++end;
    } while (*end >= '0' && *end <= '9');
  }
  // The null test has to come first, since a string_view cannot be made from a null pointer. "Z"
  // must be the whole rest, so a stamp with an offset such as "+01:00" is refused.
  if (end == nullptr || std::string_view(end) != "Z") {
    return std::nullopt;
  }
  // timegm reads the fields as UTC; mktime would shift them by the local time zone.
  return static_cast<int64_t>(timegm(&utc));
}

// A message of type "normal", or of no type (which means normal), that a person wrote: it has
// a body and is no room's invitation (those belong to the invitation listener).
bool IsPersonalNormalMessage(const net::XmlElement& stanza) {
  const std::string& type = stanza.Attr(net::kQnType);
  if (!type.empty() && type != kStrNormal) {
    return false;
  }
  const net::XmlElement* body = stanza.FirstNamed(kQnBody);
  return body != nullptr && !body->BodyText().empty() && stanza.FirstNamed(kQnMucUserX) == nullptr;
}

}  // namespace

std::optional<Message> ParseChatMessage(const net::XmlElement& stanza, int64_t now) {
  if (stanza.Name() != net::kQnMessage) {
    return std::nullopt;
  }
  const std::string& type = stanza.Attr(net::kQnType);
  int32_t kind = 0;
  if (type == kStrChat) {
    kind = Message::kChat;
  } else if (type == kStrGroupChat) {
    kind = Message::kGroupChat;
  } else if (IsPersonalNormalMessage(stanza)) {
    kind = Message::kChat;
  } else {
    return std::nullopt;
  }
  Message message(kind);
  message.from = net::Jid(stanza.Attr(net::kQnFrom));
  message.to = net::Jid(stanza.Attr(net::kQnTo));
  const net::XmlElement* body = stanza.FirstNamed(kQnBody);
  // The element's presence decides, not its text: an empty body still keeps the subject from being
  // read.
  if (body != nullptr) {
    message.body = body->BodyText();
  } else if (const net::XmlElement* subject = stanza.FirstNamed(kQnSubject)) {
    message.subject = subject->BodyText();
  }
  if (const net::XmlElement* usrdata = stanza.FirstNamed(kQnUsrData)) {
    message.param = usrdata->BodyText();
  }
  if (const net::XmlElement* format = stanza.FirstNamed(kQnFormat)) {
    ReadFormat(*format, message);
  }
  const net::XmlElement* shake = stanza.FirstWithNamespace(Service().ns_shake);
  // A shake wins over a chat state when a stanza carries both.
  if (shake != nullptr && shake->Name() == Service().shake) {
    message.state = 6;
  } else if (const net::XmlElement* state = stanza.FirstWithNamespace(kNsChatStates)) {
    message.state = ChatStateFromName(state->Name().LocalPart());
  }
  message.time = now;
  if (const net::XmlElement* delay = stanza.FirstNamed(kQnDelay)) {
    message.stamp = delay->Attr(kQnStamp);
    // Set even when the stamp cannot be parsed; the raw text stays in stamp and only the time
    // falls back to now.
    message.delayed = true;
    message.time = ParseDelayStamp(message.stamp).value_or(now);
  }
  return message;
}

bool MessagePushTask::HandleStanza(const net::XmlElement* stanza) {
  const auto message = ParseChatMessage(*stanza, std::time(nullptr));
  if (!message) {
    return false;
  }
  SignalMessage(*message);
  return true;
}

}  // namespace jwtalk
