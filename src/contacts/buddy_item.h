#pragma once

#include "base/cache_manager.h"
#include "base/image_entry.h"
#include "contacts/item_tree.h"
#include "net/sigslot.h"

#include <functional>
#include <memory>
#include <string>

namespace ctrls {
class Button;
}  // namespace ctrls

namespace jwtalk {
class Buddy;
}  // namespace jwtalk

namespace contacts {

class BuddyHandle;
class BuddyVipMark;
class ContactsClient;
class InfoCardPanel;
class RichStatusCtrl;

// The contact rows' second face: the buddy of a buddy row (null for a group row) and the
// group name it is shown under.
class BuddyOrGroupItem {
 public:
  virtual ~BuddyOrGroupItem() = default;
  [[nodiscard]] virtual jwtalk::Buddy* GetBuddy() const = 0;
  [[nodiscard]] virtual const std::string* GetGroupName() const = 0;
};

// One buddy shown under one group (no group in flat lists): head picture, name, presence,
// status, unread mark, and the child controls (rich status, VIP mark, more button) that exist
// while the row is in view. Its commands are in buddy_commands.cpp.
class BuddyItem : public Item<BuddyKey>, public BuddyOrGroupItem, public sigslot::has_slots<> {
 public:
  BuddyItem(jwtalk::Buddy* buddy, const std::string* group, ContactsClient* client, int order_mode,
            bool show_rich_status, bool show_more_button);
  BuddyItem(const BuddyItem& other);
  ~BuddyItem() override;

  [[nodiscard]] jwtalk::Buddy* GetBuddy() const override { return buddy_; }
  [[nodiscard]] const std::string* GetGroupName() const override { return group_; }
  [[nodiscard]] BuddyKey GetKey() const override { return {buddy_, group_}; }

  void Refresh() override;
  [[nodiscard]] QImage GetImage() const override;
  [[nodiscard]] QSize GetImageSize() const override;
  [[nodiscard]] std::string GetText() const override;
  [[nodiscard]] QSize GetTextSize() const override;
  [[nodiscard]] std::string GetSubText() const override;
  [[nodiscard]] QMargins GetMargins() const override { return {3, 3, 0, 3}; }
  void GetMenu(appdata::MenuCmdList& list) override;
  void Activate() override;
  void Delete() override;
  void Paint(QPainter& painter, const QRect& content, const RowStyle& style) override;
  [[nodiscard]] QColor GetInk() const override { return {57, 90, 157}; }
  [[nodiscard]] QFont GetFont() const override;
  [[nodiscard]] int GetSortValue() const override;
  void MouseLeave() override;
  void MouseEnter() override;
  void MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) override;
  void OnChanged() override { LayoutCtrls(); }
  void SyncCtrls() override;
  void LayoutCtrls() override;
  void Layout() override;
  virtual void LayoutVipMark(int x, int y, bool force);

  // The head picture of the buddy at the current head size, followed until it arrives.
  void AttachHeadImage();
  void LayoutButtons(bool force);
  void LayoutRichStatus(int x, int y, bool force);
  // The more button's commands.
  void BuildOperationMenu(appdata::MenuCmdList& list);

  [[nodiscard]] ContactsClient* client() const { return client_; }
  [[nodiscard]] ctrls::Button* more_button() const { return more_.get(); }
  [[nodiscard]] BuddyVipMark* vip_mark() const { return vip_.get(); }
  [[nodiscard]] RichStatusCtrl* rich_status() const { return rich_.get(); }
  [[nodiscard]] bool HasHeadImage() const { return bool(head_); }

  std::function<void(int old_show, int new_show)> WhenShowChanged;
  std::function<void(const std::string& old_text, const std::string& new_text)> WhenStatusChanged;

 protected:
  jwtalk::Buddy* buddy_;
  const std::string* group_;
  ContactsClient* client_;
  int order_mode_;  // 1: by recency

 private:
  void OnHeadLoaded() { Refresh(); }

  bool show_rich_status_;
  bool show_more_button_;
  bool refresh_pending_ = false;
  int last_show_ = 0;
  std::string last_status_;
  jwbase::CacheRef<jwbase::ImageEntry> head_;
  int head_size_ = 0;  // the size the attached entry was taken for
  // The shaped head of the last paint and what it was made from.
  mutable QImage shaped_;
  mutable qint64 shaped_source_ = 0;
  mutable int shaped_size_ = 0;
  mutable bool shaped_gray_ = false;
  std::unique_ptr<ctrls::Button> more_;
  std::unique_ptr<RichStatusCtrl> rich_;
  std::unique_ptr<BuddyVipMark> vip_;
};

// The buddy row of the search lists: a left click (not on the more button) hands the chosen
// buddy to the tree's owner.
class SearchBuddyItem : public BuddyItem {
 public:
  using BuddyItem::BuddyItem;
  void MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) override;
};

// Where the information card goes for a row whose line starts at `row_view_y`: left of the
// tree (4 pixels off), or right of it where the left has no room, kept inside the work area.
[[nodiscard]] QPoint CardPositionBeside(const ItemTree& tree, int row_view_y,
                                        const InfoCardPanel& card);

// "Add friend(&A)" for the buddy of `handle`: asks first (the question for a blacklisted buddy
// when `blacklisted`), then tells the user the request went out. `owner` owns the prompts.
[[nodiscard]] appdata::IterateCallMenuCmd AddFriendCommand(const BuddyHandle& handle,
                                                           QWidget* owner,
                                                           const jwtalk::Buddy* buddy,
                                                           bool blacklisted);

// Appends "Show the high defination picture(&H)" with its check mark.
void AddHeadSizeCommand(ContactsClient* client, appdata::MenuCmdList& list);

// The head-size switch, a separator, "Expand all groups" and "Hide all groups": the start of a
// group or section row's menu.
void AddGroupRowCommands(ContactsClient* client, ItemTree* tree, appdata::MenuCmdList& list);

// The head size of the rows: the user setting "buddytree.headsize" held to 30..100.
[[nodiscard]] int HeadSizeOf(ContactsClient* client);

}  // namespace contacts
