/*
 * Reads and stores the block list as one named privacy list on the server. Both requests address
 * that list through BlockedList() and carry the task's id, by which the read request recognises
 * its answer. Reading turns the items into JIDs and raises one signal; storing writes one deny
 * item for each JID.
 */
#include "talk/privacy_tasks.h"

#include "talk/xmpp_names.h"

namespace jwtalk {
namespace {

constexpr char kBlockedListName[] = "blocked";

std::unique_ptr<net::XmlElement> BlockedList() {
  auto list = std::make_unique<net::XmlElement>(kQnPrivacyList);
  list->SetAttr(kQnName, kBlockedListName);
  return list;
}

}  // namespace

void QueryPrivacyListTask::Send() {
  auto iq = MakeIq(std::string(net::kStrGet), net::Jid(), task_id());
  iq->AddElement(std::make_unique<net::XmlElement>(kQnPrivacyQuery))->AddElement(BlockedList());
  Prepare(std::move(iq));
}

bool QueryPrivacyListTask::HandleStanza(const net::XmlElement* stanza) {
  if (!MatchResponseIq(stanza, net::Jid(), task_id())) {
    return false;
  }
  // The error is claimed but not signalled, so the receiver keeps the list it has.
  if (stanza->Attr(net::kQnType) == net::kStrError) {
    Fail();
    return true;
  }
  const net::XmlElement* query = stanza->FirstNamed(kQnPrivacyQuery);
  const net::XmlElement* list = query ? query->FirstNamed(kQnPrivacyList) : nullptr;
  // An answer without the list is left unclaimed and does not finish the task, which goes on
  // waiting. A list without items is different: it is reported as an empty block list.
  if (list == nullptr) {
    return false;
  }
  std::vector<net::Jid> blocked;
  for (const net::XmlElement* item = list->FirstNamed(kQnPrivacyItem); item != nullptr;
       item = item->NextNamed(kQnPrivacyItem)) {
    const std::string& value = item->Attr(kQnValue);
    // Items without a value name nobody and are skipped.
    if (!value.empty()) {
      blocked.emplace_back(value);
    }
  }
  SignalBlockedList(blocked);
  Finish();
  return true;
}

void SendSetBlockedTask::Send(const std::vector<net::Jid>& blocked) {
  auto iq = MakeIq(std::string(net::kStrSet), net::Jid(), task_id());
  net::XmlElement* list =
      iq->AddElement(std::make_unique<net::XmlElement>(kQnPrivacyQuery))->AddElement(BlockedList());
  // An empty vector still sends the list element, with no items in it.
  for (const net::Jid& jid : blocked) {
    net::XmlElement* item = list->AddElement(std::make_unique<net::XmlElement>(kQnPrivacyItem));
    item->SetAttr(kQnAction, "deny");
    item->SetAttr(net::kQnType, "jid");
    item->SetAttr(kQnOrder, "1");
    item->SetAttr(kQnValue, jid.Str());
  }
  Prepare(std::move(iq));
}

}  // namespace jwtalk
