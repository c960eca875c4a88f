#pragma once

#include "net/jid.h"

#include <cstdint>
#include <limits>
#include <string>

namespace net {

// The presence of one resource: what an incoming presence said, or what the own presence is to
// say. A plain value, copied into posted messages between threads.
struct Status {
  // Values of `show`. Below 1 (kShowNone) the resource is unavailable.
  enum Show : int {
    kShowNone = 0,
    kShowInvisible = 1,
    kShowXa = 2,
    kShowAway = 3,
    kShowDnd = 4,
    kShowOnline = 5,
    kShowChat = 6,
  };
  // `vip` when no VIP level was given.
  static constexpr int32_t kNoVip = std::numeric_limits<int32_t>::min();

  Jid jid;               // the sender (incoming) or the own address (outgoing)
  int32_t priority = 0;  // presence priority
  int32_t show = kShowNone;
  bool status_present = false;  // a status element was received, or is to be sent
  std::string status;           // status text
  std::string rich_status;      // "<a>" + rich status text + "</a>"
  bool available = false;       // false for an "unavailable" presence
  int32_t vip = kNoVip;
  bool capabilities_present = false;  // incoming: a capabilities element came; outgoing: send one
  bool voice = false;                 // the capabilities name "voice-v1"
  bool share = false;                 // the capabilities name "share-v1"
  std::string client_version;         // "ver" of the client's own capabilities node
  std::string orgver;                 // sent as "orgver" of the own capabilities element
  std::string subver;                 // sent as "subver" of the own capabilities element
  std::string to;                     // addressee of an outgoing presence; empty: broadcast
  std::string stamp;                  // "stamp" of a legacy delay element
  std::string photo;                  // "EXTVAL" text of the photo update element

  // Takes every field of `update`. A presence without capabilities says nothing about them:
  // the known capability flag, voice flag and client version stay, and share becomes true.
  void UpdateFrom(const Status& update);

  friend bool operator==(const Status&, const Status&) = default;
};

}  // namespace net
