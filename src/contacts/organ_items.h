#pragma once

#include "base/cache_manager.h"
#include "base/image_entry.h"
#include "contacts/buddy_item.h"
#include "contacts/item_tree.h"
#include "net/sigslot.h"

#include <string>

namespace contacts {

class ContactsClient;
class InfoCardPanel;
struct OrganInfo;
struct PersonInfo;

// Key of a section row: the unit.
struct OrganKey {
  const OrganInfo* unit = nullptr;
  friend auto operator<=>(const OrganKey&, const OrganKey&) = default;
};
// Key of a person row: the person and the unit it is listed under.
struct PersonKey {
  const PersonInfo* person = nullptr;
  const OrganInfo* unit = nullptr;
  friend auto operator<=>(const PersonKey&, const PersonKey&) = default;
};

// One unit of the organization: open or closed mark, name and the number of visible persons
// in it and below. Never selected; a click opens or closes it.
class SectionItem : public Item<OrganKey>, public BuddyOrGroupItem {
 public:
  SectionItem(OrganInfo* unit, ContactsClient* client) : unit_(unit), client_(client) {}

  [[nodiscard]] jwtalk::Buddy* GetBuddy() const override { return nullptr; }
  [[nodiscard]] const std::string* GetGroupName() const override;
  [[nodiscard]] OrganKey GetKey() const override { return {unit_}; }

  [[nodiscard]] bool CanSelect() const override { return false; }
  [[nodiscard]] QImage GetImage() const override;
  [[nodiscard]] QSize GetImageSize() const override { return GetImage().size(); }
  [[nodiscard]] std::string GetText() const override;
  [[nodiscard]] QMargins GetMargins() const override { return {0, 4, 0, 4}; }
  [[nodiscard]] std::string GetTip() const override;
  void GetMenu(appdata::MenuCmdList& list) override;
  void Activate() override {}
  void Delete() override {}
  void MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) override;

 private:
  OrganInfo* unit_;
  ContactsClient* client_;
};

// One person of the organization, shown with the portrait and presence of the contact it is
// linked to; the tooltip tells e-mail, desk phone and job title, the portrait and name show
// the information card. Its commands are in person_commands.cpp.
class PersonItem : public Item<PersonKey>, public BuddyOrGroupItem, public sigslot::has_slots<> {
 public:
  PersonItem(PersonInfo* person, OrganInfo* unit, ContactsClient* client, InfoCardPanel* card)
      : person_(person), unit_(unit), client_(client), card_(card) {}
  PersonItem(const PersonItem& other);
  ~PersonItem() override;

  [[nodiscard]] PersonInfo* GetPerson() const { return person_; }
  // The person's contact.
  [[nodiscard]] jwtalk::Buddy* GetBuddy() const override;
  [[nodiscard]] const std::string* GetGroupName() const override;
  [[nodiscard]] PersonKey GetKey() const override { return {person_, unit_}; }

  [[nodiscard]] QImage GetImage() const override;
  [[nodiscard]] QSize GetImageSize() const override;
  [[nodiscard]] std::string GetText() const override;
  [[nodiscard]] std::string GetSubText() const override;
  [[nodiscard]] QMargins GetMargins() const override { return {3, 3, 0, 3}; }
  void GetMenu(appdata::MenuCmdList& list) override;
  void Activate() override;
  void Delete() override {}
  void Paint(QPainter& painter, const QRect& content, const RowStyle& style) override;
  [[nodiscard]] int GetSortValue() const override;
  void MouseLeave() override;
  void MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) override;
  void Layout() override;

  void AttachHeadImage();
  void CheckHeadLater();
  // "邮箱:…", "座机:…" and "职务:…", each present part followed by a blank.
  [[nodiscard]] std::string ToolTipText() const;

  // The commands.
  void OpenChat();
  void ShowHistory();
  void DeleteHistory();
  void AddFriend();
  void RefreshPhoto();
  void SendMail();

 private:
  void OnHeadLoaded() { Refresh(); }
  [[nodiscard]] bool IsSelf() const;
  void OpenOwnProfile();

  PersonInfo* person_;
  OrganInfo* unit_;
  ContactsClient* client_;
  InfoCardPanel* card_;
  jwbase::CacheRef<jwbase::ImageEntry> head_;
  int head_size_ = 0;
};

// The line the tree shows while the directory downloads.
struct NoticeKey {
  friend auto operator<=>(const NoticeKey&, const NoticeKey&) = default;
};
class NoticeItem : public Item<NoticeKey> {
 public:
  explicit NoticeItem(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] NoticeKey GetKey() const override { return {}; }
  [[nodiscard]] bool CanOpen() const override { return false; }
  [[nodiscard]] bool CanSelect() const override { return false; }
  [[nodiscard]] QImage GetImage() const override { return {}; }
  [[nodiscard]] QSize GetImageSize() const override { return {0, 0}; }
  [[nodiscard]] std::string GetText() const override { return text_; }
  [[nodiscard]] QMargins GetMargins() const override { return {0, 6, 0, 6}; }
  void GetMenu(appdata::MenuCmdList&) override {}
  void Activate() override {}
  void Delete() override {}

 private:
  std::string text_;
};

// A valid mailto address of an e-mail text: local@domain with no query, fragment, blank or
// control character; empty when the text is none.
[[nodiscard]] std::string MailtoUrl(const std::string& email);

}  // namespace contacts
