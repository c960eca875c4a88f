/*
 * Converts roster items from XML into Roster records and wraps records and JID lists as messages
 * for posting between threads. Parsing appends to the caller's list and does not clear it.
 */
#include "talk/roster.h"

#include "net/xml_element.h"
#include "talk/xmpp_names.h"

namespace jwtalk {

Roster Roster::RosterFor(const net::Jid& jid, int32_t operation) {
  Roster roster;
  roster.jid = jid;
  roster.operation = operation;
  return roster;
}

int ParseRosterItems(std::vector<Roster>& list, const net::XmlElement& query,
                     const std::string& filter) {
  int seen = 0;
  for (const net::XmlElement* item = query.FirstNamed(kQnRosterItem); item != nullptr;
       item = item->NextNamed(kQnRosterItem)) {
    // Counted before the filters, so the result is the number of items in the query, not of
    // records added: three items, one with an invalid JID, return 3 and add 2.
    ++seen;
    const std::string& subscription = item->Attr(kQnSubscription);
    // An empty filter accepts every subscription; otherwise the text must match exactly.
    if (!filter.empty() && subscription != filter) {
      continue;
    }
    const net::Jid jid(item->Attr(kQnJid));
    if (!jid.IsValid()) {
      continue;
    }
    Roster roster;
    roster.jid = jid;
    roster.name = item->Attr(kQnName);
    // Other subscription values leave the operation at the record's default.
    if (subscription == kStrBoth) {
      roster.operation = Roster::kPresent;
    } else if (subscription == kStrRemove) {
      roster.operation = Roster::kRemoved;
    }
    // A nameless contact is shown by the part of its JID before the at sign; a removed one keeps
    // its empty name.
    if (roster.name.empty() && roster.operation != Roster::kRemoved) {
      roster.name = jid.node();
    }
    for (const net::XmlElement* group = item->FirstNamed(kQnRosterGroup); group != nullptr;
         group = group->NextNamed(kQnRosterGroup)) {
      std::string text = group->BodyText();
      if (!text.empty()) {
        roster.groups.push_back(std::move(text));
      }
    }
    list.push_back(std::move(roster));
  }
  return seen;
}

std::unique_ptr<net::MessageData> NewRosterMessage(const Roster& roster) {
  return std::make_unique<net::TypedMessageData<Roster>>(roster);
}

std::unique_ptr<net::MessageData> NewJidListMessage(const std::vector<net::Jid>& jids) {
  return std::make_unique<net::TypedMessageData<std::vector<net::Jid>>>(jids);
}

}  // namespace jwtalk
