#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "net/status.h"

#include <cstdint>
#include <map>
#include <string>

namespace jwtalk {

// The value of Buddy::vip before any VIP level was received.
inline constexpr int32_t kNoVip = net::Status::kNoVip;

// One online resource of a contact: its latest presence and the buddy's presence serial at the
// moment the presence was applied (the higher, the newer).
struct ResourceEntry {
  net::Status status;
  int64_t sequence = 0;
};

// The values of one contact; Buddy adds its change signal. Copying copies every value.
struct BuddyValues {
  net::Jid jid;
  uint32_t query_stamp = 0;  // 32-bit millisecond tick of the pending profile query; 0 = none
  std::string name;
  std::string status;  // at most three line breaks, see Buddy::SetStatusText
  std::string richstatus;
  std::string photo;
  int64_t active_time = 0;  // seconds since 1970 of the last chat; 0 = none
  int32_t vip = kNoVip;
  std::map<std::string, ResourceEntry> resources;
  // Seconds since 1970 of the last profile reply merged in; 0 = fetch the profile again.
  // Stored in the account database's version column.
  int64_t version = 0;
  // Counts the presences applied by Buddy::UpdateResource and numbers the resources with it.
  // Kept apart from `version`, whose profile time a roster merge resets to 0: a shared field
  // would then number a newer presence below an older one. Never stored.
  int64_t presence_serial = 0;
  bool flag = false;
};

// One contact of the contact model, owned by the DataManager. The signal is raised after the
// record's values changed (DataManager::MergeBuddy, DataManager::UpdateBuddy); a copy starts
// with no subscribers. UI thread only.
class Buddy : public sigslot::signal0<>, public BuddyValues {
 public:
  Buddy() = default;
  explicit Buddy(const net::Jid& contact_jid) { jid = contact_jid; }

  // The name when known, else the jid's node; a reference into the record, as the friend
  // search matches every buddy's name at each keystroke.
  [[nodiscard]] const std::string& GetDisplayName() const;
  // Stores the text unless it is empty or equals the jid's node; true when stored.
  bool UpdateName(const std::string& text);
  // Stores the text with every line feed after the third turned into a blank.
  void SetStatusText(const std::string& text);

  // Show value of the latest resource; 0 when there is none.
  [[nodiscard]] int GetShow() const;
  // Presence of the latest resource; null when there is none.
  [[nodiscard]] const net::Status* GetLatestStatus() const;
  [[nodiscard]] bool HasResources() const { return !resources.empty(); }
  // Applies one presence of the contact: an unavailable one removes its resource.
  void UpdateResource(const net::Status& presence);
  // Keeps only the resources whose names begin with "muc" (the group-chat presences).
  void DropNonRoomResources();

  // "jwtalk" for the desktop client, "webpage" for the web chat, else empty.
  [[nodiscard]] std::string GetClientKind() const;
  // The desktop kind, or no kind at all: other desktop programs (this one among them) name
  // their resources freely; only the web chat's resources tell a web-only peer.
  [[nodiscard]] bool IsDesktopClient() const {
    const std::string kind = GetClientKind();
    return kind == "jwtalk" || kind.empty();
  }
  [[nodiscard]] bool CanGroupChat() const;

  // Profile queries: at most one per contact within 10 seconds.
  void StampQuery(bool pending);
  [[nodiscard]] bool IsQueryPending() const;

  [[nodiscard]] std::string ToString() const;  // debug dump

  // Messages from the buddy not read yet; set by the chat session, cleared by the chat window,
  // never stored.
  int unread_count = 0;

 private:
  [[nodiscard]] const ResourceEntry* LatestResource() const;
};

}  // namespace jwtalk
