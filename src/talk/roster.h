#pragma once

#include "net/jid.h"
#include "net/message_queue.h"
#include "net/status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net {
class XmlElement;
}

namespace jwtalk {

// One roster or subscription item, a friend request, or a vCard result. A plain value, copied
// into the messages posted between the UI thread and the talk thread.
struct Roster {
  enum Operation : int32_t {
    kNone = 0,
    kPresent = 1,  // "both"
    kRemoved = 2,  // "remove"
    kSubscribe = 3,
    kSubscribed = 4,
    kUnsubscribed = 5,
  };

  Roster() = default;
  [[nodiscard]] static Roster RosterFor(const net::Jid& jid, int32_t operation);

  net::Jid jid;
  std::string name;   // roster name, nick or vCard full name
  std::string photo;  // "EXTVAL" text of a photo element
  std::string status;
  int32_t vip = net::Status::kNoVip;
  std::string rich_status;  // "<a>" + text + "</a>"
  std::vector<std::string> groups;
  int32_t operation = kNone;

  friend bool operator==(const Roster&, const Roster&) = default;
};

// Appends the "item" children of a roster query to `list`, in document order, keeping only
// those whose subscription is `filter` (all, for an empty filter) and whose jid has a domain.
// Answers the number of items seen, skipped ones included.
int ParseRosterItems(std::vector<Roster>& list, const net::XmlElement& query,
                     const std::string& filter);

// Typed message data holding a copy, for posting to the talk thread.
[[nodiscard]] std::unique_ptr<net::MessageData> NewRosterMessage(const Roster& roster);
[[nodiscard]] std::unique_ptr<net::MessageData> NewJidListMessage(
    const std::vector<net::Jid>& jids);

}  // namespace jwtalk
