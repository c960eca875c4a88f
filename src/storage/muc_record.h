#pragma once

#include "net/jid.h"

#include <cstdint>
#include <set>
#include <string>

namespace jwtalk {

// One group-chat room of the contact model, owned by the DataManager. UI thread only.
class MucRecord {
 public:
  MucRecord() = default;
  explicit MucRecord(const net::Jid& room_jid) : jid(room_jid) {}

  [[nodiscard]] const std::string& GetSubject() const { return subject; }
  // Stores the text unless it is empty or equals the room jid's node.
  bool UpdateSubject(const std::string& text);
  // The title, or "多人聊天" while the room has none.
  [[nodiscard]] std::string GetTitle() const;
  bool UpdateTitle(const std::string& text);
  // Every participant followed by ",", in set order (the jid_list column).
  [[nodiscard]] std::string GetJidList() const;
  // Adds each comma-terminated item; text after the last comma is ignored.
  void SetJidList(const std::string& text);

  net::Jid jid;
  std::set<std::string> participants;
  std::string subject;
  std::string title;
  std::string photo;
  int64_t active_time = 0;
  bool listed = false;  // learned from the server's room list; such rooms are not stored
};

}  // namespace jwtalk
