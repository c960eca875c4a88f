/*
 * Converts Jingle stanzas to JingleAction values and back. FromXml reads the transport first, then
 * checks what the given action requires, and answers nullopt for the whole stanza if a needed part
 * is absent or a number does not parse. ToXml writes the fields as they stand without repeating
 * those checks, so the caller has to fill in what the action needs. Both directions share the
 * qualified names and the item type table below.
 */
#include "net/jingle_stanza.h"

#include "net/decimal.h"
#include "net/xml_element.h"

namespace net {
namespace {

const QName kQnContent(kNsJingle, "content");
const QName kQnReason(kNsJingle, "reason");
const QName kQnDescription(kNsFileShare, "description");
const QName kQnItem(kNsFileShare, "item");
const QName kQnTransport(kNsJingleIceUdp, "transport");
const QName kQnCandidate(kNsJingleIceUdp, "candidate");
// Attributes without a prefix belong to no namespace in XML, hence the empty first argument from
// here on.
const QName kAttrAction("", "action");
const QName kAttrSid("", "sid");
const QName kAttrInitiator("", "initiator");
const QName kAttrCreator("", "creator");
const QName kAttrName("", "name");
const QName kAttrKey("", "key");
const QName kAttrNumber("", "number");
const QName kAttrType("", "type");
const QName kAttrSize("", "size");
const QName kAttrWidth("", "width");
const QName kAttrHeight("", "height");
const QName kAttrUfrag("", "ufrag");
const QName kAttrPwd("", "pwd");
const QName kAttrFoundation("", "foundation");
const QName kAttrComponent("", "component");
const QName kAttrGeneration("", "generation");
const QName kAttrId("", "id");
const QName kAttrIp("", "ip");
const QName kAttrPort("", "port");
const QName kAttrPriority("", "priority");
const QName kAttrProtocol("", "protocol");

// The Jingle reasons a file share ends with.
constexpr std::string_view kReasons[] = {
    "success", "cancel",  "decline",      "failed-transport", "connectivity-error",
    "gone",    "timeout", "general-error"};
// The position in this table is the item's type number, both when reading and when writing, so the
// order must agree with FileShareItem's constants.
constexpr std::string_view kItemTypes[] = {"file", "image", "folder"};
// More items than this in one offer are not taken.
constexpr std::size_t kMaxItems = 10000;

// A transport without candidates is accepted, which leaves room for candidates that follow in a
// later transport-info.
std::optional<IceTransport> TransportFrom(const XmlElement& transport) {
  IceTransport out;
  out.ufrag = transport.Attr(kAttrUfrag);
  out.password = transport.Attr(kAttrPwd);
  for (const auto* c = transport.FirstNamed(kQnCandidate); c != nullptr;
       c = c->NextNamed(kQnCandidate)) {
    IceCandidate candidate;
    candidate.foundation = c->Attr(kAttrFoundation);
    candidate.ip = c->Attr(kAttrIp);
    candidate.type = c->Attr(kAttrType);
    candidate.protocol = c->Attr(kAttrProtocol);
    auto component = ParseDecimal<int>(c->Attr(kAttrComponent));
    auto port = ParseDecimal<int>(c->Attr(kAttrPort));
    auto priority = ParseDecimal<uint32_t>(c->Attr(kAttrPriority));
    // One candidate with an unreadable number rejects the whole transport, and with it the action
    // in FromXml.
    if (!component || !port || !priority) {
      return std::nullopt;
    }
    candidate.component = *component;
    candidate.port = *port;
    candidate.priority = *priority;
    out.candidates.push_back(std::move(candidate));
  }
  return out;
}

std::unique_ptr<XmlElement> TransportXml(const IceTransport& transport) {
  auto xml = std::make_unique<XmlElement>(kQnTransport);
  // The password is written only along with a ufrag; without one, the element carries just
  // candidates.
  if (!transport.ufrag.empty()) {
    xml->SetAttr(kAttrUfrag, transport.ufrag);
    xml->SetAttr(kAttrPwd, transport.password);
  }
  // Ids are unique only within this element: each transport starts again at c0. TransportFrom
  // ignores them, as it does the generation.
  int id = 0;
  for (const auto& c : transport.candidates) {
    auto* candidate = xml->AddElement(std::make_unique<XmlElement>(kQnCandidate));
    candidate->SetAttr(kAttrComponent, std::to_string(c.component));
    candidate->SetAttr(kAttrFoundation, c.foundation);
    candidate->SetAttr(kAttrGeneration, "0");
    candidate->SetAttr(kAttrId, "c" + std::to_string(id++));
    candidate->SetAttr(kAttrIp, c.ip);
    candidate->SetAttr(kAttrPort, std::to_string(c.port));
    candidate->SetAttr(kAttrPriority, std::to_string(c.priority));
    candidate->SetAttr(kAttrProtocol, c.protocol);
    candidate->SetAttr(kAttrType, c.type);
  }
  return xml;
}

// Fills the key, number and items of out. On false, out may hold some items already, and FromXml
// then drops it entirely.
bool ItemsFrom(const XmlElement& description, JingleAction& out) {
  out.key = description.Attr(kAttrKey);
  auto number = ParseDecimal<uint32_t>(description.Attr(kAttrNumber));
  if (!number) {
    return false;
  }
  out.number = *number;
  for (const auto* x = description.FirstNamed(kQnItem); x != nullptr; x = x->NextNamed(kQnItem)) {
    FileShareItem item;
    // Stays -1 when no table entry matches, so an unknown type refuses the offer instead of
    // passing as a plain file.
    item.type = -1;
    for (int t = 0; t < 3; ++t) {
      if (x->Attr(kAttrType) == kItemTypes[t]) {
        item.type = t;
      }
    }
    auto size = ParseDecimal<uint64_t>(x->Attr(kAttrSize));
    // An absent width or height counts as 0, but one that is present and unreadable, such as
    // "abc", refuses the offer.
    auto width = x->HasAttr(kAttrWidth) ? ParseDecimal<int>(x->Attr(kAttrWidth)) : 0;
    auto height = x->HasAttr(kAttrHeight) ? ParseDecimal<int>(x->Attr(kAttrHeight)) : 0;
    // The count is checked before the item is added: 10000 items pass, and one more refuses the
    // whole offer rather than cutting it short.
    if (item.type < 0 || !size || !width || !height || out.manifest.items.size() >= kMaxItems) {
      return false;
    }
    item.name = x->Attr(kAttrName);
    item.size = *size;
    item.width = *width;
    item.height = *height;
    out.manifest.items.push_back(std::move(item));
  }
  // An offer without items is refused.
  return !out.manifest.items.empty();
}

}  // namespace

std::optional<JingleAction> JingleAction::FromXml(const XmlElement& jingle) {
  if (jingle.Name() != kQnJingle) {
    return std::nullopt;
  }
  JingleAction out;
  out.action = jingle.Attr(kAttrAction);
  out.sid = jingle.Attr(kAttrSid);
  out.initiator = jingle.Attr(kAttrInitiator);
  if (out.sid.empty()) {
    return std::nullopt;
  }
  // Only the first content element is read. A missing content or transport is not an error yet,
  // since session-terminate needs neither, but an unreadable transport refuses any action.
  const auto* content = jingle.FirstNamed(kQnContent);
  if (content != nullptr) {
    if (const auto* transport = content->FirstNamed(kQnTransport)) {
      out.transport = TransportFrom(*transport);
      if (!out.transport) {
        return std::nullopt;
      }
    }
  }
  if (out.action == "session-initiate") {
    const auto* description = content ? content->FirstNamed(kQnDescription) : nullptr;
    if (description == nullptr || !out.transport || !ItemsFrom(*description, out)) {
      return std::nullopt;
    }
  } else if (out.action == "session-accept" || out.action == "transport-info") {
    if (!out.transport) {
      return std::nullopt;
    }
  } else if (out.action == "session-terminate") {
    const auto* reason = jingle.FirstNamed(kQnReason);
    const auto* condition = reason ? reason->FirstElement() : nullptr;
    // The condition is the name of the first element inside reason: a success element there gives
    // "success". A missing or unlisted one becomes "general-error", so a termination is never
    // refused because of its reason.
    out.reason = condition ? condition->Name().LocalPart() : "general-error";
    bool known = false;
    for (auto r : kReasons) {
      known = known || out.reason == r;
    }
    if (!known) {
      out.reason = "general-error";
    }
  } else {
    return std::nullopt;
  }
  return out;
}

std::unique_ptr<XmlElement> JingleAction::ToXml() const {
  auto jingle = std::make_unique<XmlElement>(kQnJingle);
  jingle->SetAttr(kAttrAction, action);
  if (!initiator.empty()) {
    jingle->SetAttr(kAttrInitiator, initiator);
  }
  jingle->SetAttr(kAttrSid, sid);
  if (action == "session-terminate") {
    // A termination carries its reason and no content, so it returns before the transport is
    // considered. The reason text becomes an element name and must be valid as one.
    auto* xml = jingle->AddElement(std::make_unique<XmlElement>(kQnReason));
    xml->AddElement(std::make_unique<XmlElement>(QName(kNsJingle, reason)));
    return jingle;
  }
  auto* content = jingle->AddElement(std::make_unique<XmlElement>(kQnContent));
  // The creator and name are fixed here, and FromXml reads neither of them.
  content->SetAttr(kAttrCreator, "initiator");
  content->SetAttr(kAttrName, "fileshare");
  if (action == "session-initiate") {
    auto* description = content->AddElement(std::make_unique<XmlElement>(kQnDescription));
    description->SetAttr(kAttrKey, key);
    description->SetAttr(kAttrNumber, std::to_string(number));
    for (const auto& item : manifest.items) {
      auto* xml = description->AddElement(std::make_unique<XmlElement>(kQnItem));
      // The type indexes the table directly, so it must be 0, 1 or 2. ItemsFrom ensures this for
      // items that were read; others depend on whoever built the manifest.
      xml->SetAttr(kAttrType, kItemTypes[item.type]);
      xml->SetAttr(kAttrName, item.name);
      xml->SetAttr(kAttrSize, std::to_string(item.size));
      // Dimensions of other item types are not sent, and the reader takes them as 0.
      if (item.type == FileShareItem::kImage) {
        xml->SetAttr(kAttrWidth, std::to_string(item.width));
        xml->SetAttr(kAttrHeight, std::to_string(item.height));
      }
    }
  }
  // The transport may be left out here, yet FromXml refuses each of the actions that get this far
  // without one.
  if (transport) {
    content->AddElement(TransportXml(*transport));
  }
  return jingle;
}

}  // namespace net
