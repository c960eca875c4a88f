#include "talk/vcard_out_task.h"

#include "talk/xmpp_names.h"

namespace jwtalk {
namespace {

constexpr std::size_t kMaxStatusBytes = 420;

bool IsCharacterStart(unsigned char byte) { return byte < 0x80 || (byte >= 0xC0 && byte <= 0xFD); }

}  // namespace

std::string CutAtCharacterStart(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  for (std::size_t i = limit + 1; i-- > 0;) {
    if (IsCharacterStart(static_cast<unsigned char>(text[i]))) {
      return text.substr(0, i);
    }
  }
  return {};
}

void vCardOutTask::MakeRequest(const net::Jid& jid) {
  queried_ = jid;
  auto iq = MakeIq(std::string(net::kStrGet), jid, task_id());
  iq->AddElement(std::make_unique<net::XmlElement>(kQnVCard));
  Prepare(std::move(iq));
}

bool vCardOutTask::IsAnswer(const net::XmlElement& stanza) {
  if (MatchResponseIq(&stanza, queried_, task_id())) {
    return true;
  }
  // The server answers for the own account, with no sender or the own bare address.
  const bool own = !queried_.IsValid() || queried_.BareEquals(GetClient()->jid());
  return own && MatchResponseIq(&stanza, net::Jid(), task_id());
}

bool vCardOutTask::HandleStanza(const net::XmlElement* stanza) {
  if (!IsAnswer(*stanza)) {
    return false;
  }
  const std::string& type = stanza->Attr(net::kQnType);
  if (type == net::kStrError) {
    // Reported as nothing at all: a card of the jid alone would blank the contact's name,
    // photo and status and pass for fresh, so that nobody asked again.
    Fail();
    return true;
  }
  if (type != net::kStrResult) {
    return false;
  }
  Roster vcard = ParseVcardResult(*stanza);
  if (!vcard.jid.IsValid()) {
    vcard.jid = queried_;  // the server's answer for the own card names no sender
  }
  SignalVcard(vcard);
  Finish();
  return true;
}

Roster ParseVcardResult(const net::XmlElement& iq) {
  Roster roster = Roster::RosterFor(net::Jid(iq.Attr(net::kQnFrom)), Roster::kNone);
  if (const net::XmlElement* vcard = iq.FirstNamed(kQnVCard)) {
    if (const net::XmlElement* fn = vcard->FirstNamed(kQnVCardFn)) {
      roster.name = fn->BodyText();
    }
    if (const net::XmlElement* photo = vcard->FirstNamed(kQnVCardPhoto)) {
      roster.photo = photo->TextNamed(kQnVCardExtval);
    }
    if (const net::XmlElement* vip = iq.FirstNamed(kQnVip)) {
      roster.vip = StrictInt32(vip->BodyText()).value_or(net::Status::kNoVip);
    }
    if (const net::XmlElement* status = vcard->FirstNamed(kQnTalkVCardStatus)) {
      roster.status = CutAtCharacterStart(status->BodyText(), kMaxStatusBytes);
    }
  }
  if (const net::XmlElement* rich = iq.FirstNamed(kQnRichStatus)) {
    roster.rich_status = "<a>" + rich->BodyText() + "</a>";
  }
  return roster;
}

}  // namespace jwtalk
