#pragma once

#include <QColor>
#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace jwtalk {

class Conversation;

// The participants of a group chat beside its history: one row per member or invited contact
// with the name, the affiliation mark and a second line for the state in the room or what the
// member is doing; ordered by state, then name. UI thread.
class ChatMemberList final : public QListWidget {
 public:
  struct Row {
    std::string jid;
    int state = 1;
    std::string chat_text;  // "Is typing ...", "Has left" or empty
  };

  explicit ChatMemberList(QWidget* parent = nullptr);

  // The room and the user's own bare jid; the names come from `display_name`.
  void Attach(Conversation* conversation, std::string self_jid,
              std::function<std::string(const std::string& jid)> display_name);
  // Every present member in state 1, then every other participant in its state.
  void Fill();
  void SetMember(const std::string& jid, int state);
  // Nothing for the user's own row or a jid without a row; false then.
  bool SetMemberChatState(const std::string& jid, const std::string& text);
  // The rows go; the divider row stays.
  void ClearRows();
  // The one divider row between the members in the room and the others; false when the list
  // has it already.
  bool AddDivider();
  [[nodiscard]] bool has_divider() const { return has_divider_; }

  // What the rows show, in list order: the name with its mark, the second line and its colour.
  [[nodiscard]] std::string NameOf(const Row& row) const;
  [[nodiscard]] std::string SecondLineOf(const Row& row) const;
  [[nodiscard]] static QColor SecondLineInk(const Row& row);
  [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }
  // The menu of a row, by the user's rights in the room.
  void BuildMenu(QMenu& menu, const Row& row);

  std::function<void(const std::string& jid)> WhenOpenChat;
  std::function<void(const std::string& jid)> WhenViewPage;
  std::function<void(bool admin, const std::string& jid)> WhenGrantAdmin;
  std::function<void(bool member, const std::string& jid)> WhenGrantMember;
  std::function<void(const std::string& jid)> WhenInvite;
  std::function<bool(const std::string& jid)> IsStranger;
  std::function<void(const std::string& jid)> WhenAddFriend;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  [[nodiscard]] int SortValue(const Row& row) const;
  void Rebuild();

  Conversation* conversation_ = nullptr;
  std::string self_jid_;
  std::function<std::string(const std::string&)> display_name_;
  std::vector<Row> rows_;
  bool has_divider_ = false;
};

}  // namespace jwtalk
