#pragma once

#include "contacts/buddy_item.h"
#include "contacts/contact_groups.h"

#include <memory>
#include <string>

namespace contacts {

class GroupNameEdit;

// One group of buddies: open or closed image, name with its online and member counts; the
// group's commands and the rename and create editors are in group_commands.cpp.
class GroupItem : public Item<GroupKey>, public BuddyOrGroupItem {
 public:
  GroupItem(const std::string* group, ContactsClient* client);
  GroupItem(const GroupItem& other);
  ~GroupItem() override;

  [[nodiscard]] jwtalk::Buddy* GetBuddy() const override { return nullptr; }
  [[nodiscard]] const std::string* GetGroupName() const override { return group_; }
  [[nodiscard]] GroupKey GetKey() const override { return {group_}; }
  [[nodiscard]] GroupKind kind() const { return kind_; }

  [[nodiscard]] bool CanSelect() const override { return false; }
  [[nodiscard]] QImage GetImage() const override;
  [[nodiscard]] QSize GetImageSize() const override;
  [[nodiscard]] std::string GetText() const override;
  [[nodiscard]] QMargins GetMargins() const override { return {0, 4, 0, 4}; }
  [[nodiscard]] std::string GetTip() const override;
  void GetMenu(appdata::MenuCmdList& list) override;
  void Activate() override {}
  void Delete() override;
  void Paint(QPainter& painter, const QRect& content, const RowStyle& style) override;
  [[nodiscard]] QColor GetInk() const override { return {57, 90, 157}; }
  [[nodiscard]] QFont GetFont() const override;
  [[nodiscard]] int GetSortValue() const override { return kind_; }
  void MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) override;

  // With "buddytree.single-group" on: every other top-level group closes, the cursor row stays
  // where it was on screen.
  void ApplySingleGroup();
  void BeginRename();
  void BeginCreate();
  void OnRenameAccepted(const std::string& text);
  void OnCreateAccepted(const std::string& text);
  void CloseNameEdit();
  [[nodiscard]] GroupNameEdit* name_edit() const { return edit_.get(); }

 private:
  bool AcceptsNewName(const std::string& name, bool reserved);
  void OpenNameEdit(const std::string& prompt, const std::string& initial,
                    std::function<void(const std::string&)> accept);

  const std::string* group_;
  GroupKind kind_;
  ContactsClient* client_;
  std::unique_ptr<GroupNameEdit> edit_;
};

}  // namespace contacts
