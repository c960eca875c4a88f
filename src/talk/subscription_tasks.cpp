/*
 * Carries roster changes and friend requests between stanzas and Roster values. The listeners
 * return false for a stanza that is not theirs and otherwise raise a signal; the senders build a
 * stanza from a Roster and hand it to Prepare. Roster updates are iq requests that wait for an
 * answer, friend requests are presences that do not.
 */
#include "talk/subscription_tasks.h"

#include "talk/xmpp_names.h"

namespace jwtalk {
namespace {

// An empty result means that the operation has no presence type; SendSubscribeTask::Send then
// leaves the attribute out.
std::string_view SubscriptionType(int32_t operation) {
  switch (operation) {
    case Roster::kSubscribe:
      return kStrSubscribe;
    case Roster::kSubscribed:
      return kStrSubscribed;
    case Roster::kUnsubscribed:
      return kStrUnsubscribed;
    default:
      return {};
  }
}

}  // namespace

bool WaitSubscriptionTask::HandleStanza(const net::XmlElement* stanza) {
  if (!MatchRequestIq(stanza, std::string(net::kStrSet), kQnRosterQuery) ||
      !IsFromOwnAccount(*stanza, GetClient()->jid())) {
    return false;
  }
  std::vector<Roster> items;
  // The empty filter lets removals through too, which the "both" used by RosterTask would drop.
  // Dereferencing the first element relies on the query match above.
  ParseRosterItems(items, *stanza->FirstElement(), std::string());
  AcknowledgeIq(GetClient(), *stanza);
  SignalRosterPush(items);
  return true;
}

bool AcknowledgedRequestTask::HandleStanza(const net::XmlElement* stanza) {
  if (!MatchResponseIq(stanza, net::Jid(), task_id())) {
    return false;
  }
  const std::string& type = stanza->Attr(net::kQnType);
  if (type == net::kStrResult) {
    Finish();
    return true;
  }
  if (type == net::kStrError) {
    Fail();
    return true;
  }
  // An iq of another type is no answer, so the request stays open.
  return false;
}

void SendSubscriptionTask::Send(const Roster& roster) {
  auto iq = MakeIq(std::string(net::kStrSet), net::Jid(), task_id());
  net::XmlElement* query = iq->AddElement(std::make_unique<net::XmlElement>(kQnRosterQuery));
  net::XmlElement* item = query->AddElement(std::make_unique<net::XmlElement>(kQnRosterItem));
  item->SetAttr(kQnJid, roster.jid.Str());
  if (!roster.name.empty()) {
    item->SetAttr(kQnName, roster.name);
  }
  // Groups go out only with kPresent. An operation other than these two sends just the jid and, if
  // set, the name.
  if (roster.operation == Roster::kPresent) {
    item->SetAttr(kQnSubscription, kStrBoth);
    for (const std::string& group : roster.groups) {
      item->AddElement(std::make_unique<net::XmlElement>(kQnRosterGroup))->SetBodyText(group);
    }
  } else if (roster.operation == Roster::kRemoved) {
    item->SetAttr(kQnSubscription, kStrRemove);
  }
  Prepare(std::move(iq));
}

void SendSubscribeTask::Send(const Roster& roster) {
  auto presence = std::make_unique<net::XmlElement>(net::kQnPresence);
  presence->SetAttr(net::kQnTo, roster.jid.Str());
  if (const std::string_view type = SubscriptionType(roster.operation); !type.empty()) {
    presence->SetAttr(net::kQnType, type);
  }
  Prepare(std::move(presence));
}

bool WaitSubscribeTask::HandleStanza(const net::XmlElement* stanza) {
  if (stanza->Name() != net::kQnPresence) {
    return false;
  }
  const net::XmlElement* nick = stanza->FirstNamed(kQnNick);
  const net::XmlElement* extval = PhotoUpdateValue(*stanza);
  const net::XmlElement* status = stanza->FirstNamed(kQnStatus);
  const std::string& type = stanza->Attr(net::kQnType);
  int32_t operation = Roster::kNone;
  if (type == kStrSubscribe) {
    operation = Roster::kSubscribe;
  } else if (type == kStrSubscribed) {
    operation = Roster::kSubscribed;
  } else if (type == kStrUnsubscribed) {
    operation = Roster::kUnsubscribed;
  }
  // All four are required, so an ordinary presence, which has none of the three types, is declined
  // here and raises no signal.
  if (nick == nullptr || extval == nullptr || status == nullptr || operation == Roster::kNone) {
    return false;
  }
  Roster roster = Roster::RosterFor(net::Jid(stanza->Attr(net::kQnFrom)), operation);
  roster.name = nick->BodyText();
  roster.photo = extval->BodyText();
  roster.status = status->BodyText();
  if (const net::XmlElement* vip = stanza->FirstNamed(kQnVip)) {
    // The vip element is optional, and a text that does not parse counts as kNoVip instead of
    // voiding the request.
    roster.vip = StrictInt32(vip->BodyText()).value_or(net::Status::kNoVip);
  }
  SignalSubscribe(roster);
  return true;
}

bool WaitBuddyApplyCount::HandleStanza(const net::XmlElement* stanza) {
  if (!MatchRequestIq(stanza, std::string(net::kStrSet), Service().apply_count_query) ||
      !IsFromOwnAccount(*stanza, GetClient()->jid())) {
    return false;
  }
  const std::string count = stanza->FirstElement()->TextNamed(Service().apply_count);
  // Checked before the acknowledgement, so a push without a count is declined unanswered.
  if (count.empty()) {
    return false;
  }
  AcknowledgeIq(GetClient(), *stanza);
  SignalApplyCount(LeadingInt32(count));
  return true;
}

}  // namespace jwtalk
