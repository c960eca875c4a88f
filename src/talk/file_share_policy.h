#pragma once

#include "net/jid.h"
#include "talk/file_share_handle.h"
#include "talk/file_share_tasks.h"
#include "talk/roster.h"
#include "talk/roster_task.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace jwtalk {

// Which offers of peers this side shows at all, and which of its own sends answer a peer's
// clip request. It learns the roster, the blacklist and the clip exchanges from the requests
// and results that pass the talk thread. Talk thread, but for the stranger setting.
class FileSharePolicy : public sigslot::has_slots<> {
 public:
  // Any thread: "main.enable-stranger-file-share", which the pump keeps in step.
  void SetStrangersAllowed(bool allowed) { strangers_allowed_ = allowed; }

  // A fetched roster replaces the friends; an error answer keeps them.
  void OnRoster(const RosterResult& result);
  void OnRosterPush(const std::vector<Roster>& items);
  // The whole blacklist, fetched or set.
  void OnBlockedList(const std::vector<net::Jid>& jids);
  // This side asked a peer for clip pictures (request 23).
  void OnClipRequestSent(const RequestFile& request);
  // This side answered a peer's clip request (request 22).
  void OnClipAnswerSent(const RequestResult& result);

  // Whether an offer from `from` (a full address) may be shown: never from the blacklist;
  // from outside the roster only while strangers are allowed, or when it answers a clip
  // request sent to that very address with exactly the requested pictures, which it uses up.
  [[nodiscard]] bool AllowOffer(const net::Jid& from, const FileShareManifest& manifest);
  // The key of a send to `peer`: number 0 when it answers that peer's clip request of the key
  // text (which it uses up), otherwise a number other than 0, new for every send.
  [[nodiscard]] FileKey KeyForSend(const std::string& text, const net::Jid& peer);

 private:
  struct ClipRequest {
    net::Jid peer;
    std::set<std::string> names;  // the pictures' file names
  };

  std::atomic<bool> strangers_allowed_{false};
  std::set<net::Jid> friends_;  // bare
  std::set<net::Jid> blocked_;  // bare
  std::vector<ClipRequest> clip_requests_;
  std::vector<RequestResult> clip_answers_;
  uint32_t last_number_ = 0;
};

}  // namespace jwtalk
