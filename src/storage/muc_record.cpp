/*
 * Holds a chat room's texts and participants; the update methods return false and keep the old
 * value when they refuse a text.
 */
#include "storage/muc_record.h"

namespace jwtalk {

bool MucRecord::UpdateSubject(const std::string& text) {
  if (text.empty() || text == jid.node()) {
    return false;
  }
  subject = text;
  return true;
}

std::string MucRecord::GetTitle() const { return title.empty() ? "多人聊天" : title; }

bool MucRecord::UpdateTitle(const std::string& text) {
  if (text.empty()) {
    return false;
  }
  title = text;
  return true;
}

std::string MucRecord::GetJidList() const {
  std::string list;
  for (const auto& participant : participants) {
    list += participant;
    list += ',';
  }
  return list;
}

// Adds to the participants already present and drops repeats: "a,b,c" adds a and b, while "a,b,c,"
// adds c as well.
void MucRecord::SetJidList(const std::string& text) {
  size_t start = 0;
  for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
    participants.insert(text.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace jwtalk
