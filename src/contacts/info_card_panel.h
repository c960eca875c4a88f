#pragma once

#include "base/cache_manager.h"
#include "base/image_entry.h"
#include "contacts/fading_ctrl.h"
#include "contacts/info_card_data.h"
#include "ctrls/ctrl_frame.h"
#include "ctrls/mixins.h"
#include "ctrls/text_labels.h"
#include "net/sigslot.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

namespace jwtalk {
class Buddy;
class SmallVipMark;
class UserImageCtrl;
}  // namespace jwtalk

namespace ctrls {
class Button;
}  // namespace ctrls

namespace ui {
class RichTextView;
}  // namespace ui

class QLabel;

namespace contacts {

class ContactsClient;
class SignatureCtrl;

using InfoCardBase = ctrls::TimeAccumulateUserEvent<FadingCtrl<ctrls::MouseMonitor<QWidget>>>;

// The card beside a friend list with the friend's portrait, presence, name, VIP badge and
// status, and below them the latest note and album thumbnails of the hover-card page. One card
// per list, reused for every friend: the rows ask it to show or hide after a delay, so moving
// the mouse over a row does not flicker it. UI thread.
class InfoCardPanel : public InfoCardBase, public sigslot::has_slots<> {
 public:
  static constexpr int kShowDelayMs = 400;    // nothing shown yet, or hiding
  static constexpr int kSwitchDelayMs = 200;  // another friend while the card is up
  static constexpr int kHoverCheckMs = 500;
  static constexpr QSize kBareSize{252, 100};
  static constexpr QSize kFullSize{252, 248};

  InfoCardPanel(QWidget* owner, ContactsClient* client);
  ~InfoCardPanel() override;

  // Shows the card for `buddy` at the screen point (x, y) after `delay_ms` (negative: the
  // card's own delay), or hides it when `buddy` is null.
  void ShowLater(jwtalk::Buddy* buddy, int x, int y, int delay_ms = -1);
  [[nodiscard]] static QSize GetDefaultSize() { return kFullSize; }

  // The scheduled operation, and the 500 ms check that hides the card once the mouse and the
  // focus have left both the card and its list.
  void Show();
  void CheckHover();
  void LoadPortrait();
  // Shows a hover card's note and albums; an empty one clears them.
  void ApplyCard(const InfoCardData& data);
  // The hover card of the shown friend, then its album pictures one after the other. Show
  // disconnects the card from every reply still under way, so a late one changes nothing.
  void RequestInfoCard();
  void OnCardReply(int status, const std::string& body);
  void RequestAlbumImage(const std::string& url);
  void OnAlbumImage(int status, const std::string& body);
  [[nodiscard]] int album_counter() const { return album_counter_; }

  void OpenProfile();
  void OpenAlbum(int index);
  void OnCloseButton();
  // Lets go of the buddy (the contact model goes at log-out).
  void DropBuddy();

  [[nodiscard]] jwtalk::UserImageCtrl* GetThumbnail(int index) const;
  [[nodiscard]] jwtalk::Buddy* shown_buddy() const { return shown_; }
  [[nodiscard]] const InfoCardData& card_data() const { return data_; }
  [[nodiscard]] bool IsScheduled() const;
  // The delay of the last scheduled show or hide.
  [[nodiscard]] int scheduled_delay_ms() const { return scheduled_delay_ms_; }
  [[nodiscard]] ContactsClient* client() const { return client_; }

  // The parts, for the hover card and for tests.
  jwtalk::UserImageCtrl& portrait() { return *portrait_; }
  QLabel& presence() { return *presence_; }
  ctrls::AutoWidthCtrl<ctrls::LinkText>& name() { return *name_; }
  jwtalk::SmallVipMark& vip() { return *vip_; }
  SignatureCtrl& status() { return *status_; }
  ctrls::Button& close_button() { return *close_; }
  ui::RichTextView& note_title() { return *note_title_; }
  ui::RichTextView& note_text() { return *note_text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void MouseIn() override;
  void MouseOut() override;
  [[nodiscard]] bool IsMouseIn() const override;

 private:
  void OnPortraitLoaded();
  void ShowStatus();
  // The shown size kept inside the work area of the screen at (x, y).
  void PlaceAt(QPoint top_left, QSize size);

  std::unique_ptr<jwtalk::UserImageCtrl> portrait_;
  std::unique_ptr<QLabel> presence_;
  std::unique_ptr<ctrls::AutoWidthCtrl<ctrls::LinkText>> name_;
  std::unique_ptr<jwtalk::SmallVipMark> vip_;
  std::unique_ptr<SignatureCtrl> status_;
  std::unique_ptr<ctrls::Button> close_;
  std::unique_ptr<ui::RichTextView> note_title_;
  std::unique_ptr<ui::RichTextView> note_text_;
  std::array<std::unique_ptr<jwtalk::UserImageCtrl>, 4> thumbnails_;
  ctrls::ActiveFrame portrait_frame_;
  InfoCardData data_;
  QPointer<QWidget> owner_;
  ContactsClient* client_;
  jwtalk::Buddy* shown_ = nullptr;
  jwtalk::Buddy* pending_ = nullptr;
  QPoint pending_point_;
  int scheduled_delay_ms_ = 0;
  int album_counter_ = 0;  // the thumbnail whose picture comes next
  jwbase::CacheRef<jwbase::ImageEntry> portrait_entry_;
};

}  // namespace contacts
