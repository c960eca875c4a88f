#pragma once

#include "contacts/buddy_item.h"

#include <string>

namespace jwtalk {

class Conversation;

// A row of the group-chat member list: the member's buddy row with the affiliation mark after
// the name, and a second line that tells the member's state in the room or what the member is
// doing. Its menu offers what the user's rights in the room allow. Lives in the member list's
// key index; the conversation outlives it. UI thread.
class BuddyItemMuc final : public contacts::BuddyItem {
 public:
  BuddyItemMuc(Buddy* buddy, Conversation* conversation, int state,
               contacts::ContactsClient* client);

  [[nodiscard]] QSize GetImageSize() const override { return {40, 40}; }
  [[nodiscard]] std::string GetText() const override;
  [[nodiscard]] std::string GetSubText() const override;
  void GetMenu(appdata::MenuCmdList& list) override;
  [[nodiscard]] QColor GetSubInk() const override;
  [[nodiscard]] int GetSortValue() const override;
  // The buddy row, then the second line.
  void Paint(QPainter& painter, const QRect& content, const contacts::RowStyle& style) override;

  // A change of the sort value re-sorts the list, any other change repaints the row. The
  // chat-state text goes with state 1.
  void SetState(int state);
  void SetChatStateText(const std::string& text);
  [[nodiscard]] int state() const { return state_; }
  [[nodiscard]] const std::string& chat_state_text() const { return chat_state_text_; }

 private:
  [[nodiscard]] bool IsSelf() const;

  int state_;
  std::string chat_state_text_;  // "Is typing ...", "Has left" or empty
  Conversation* conversation_;
};

}  // namespace jwtalk
