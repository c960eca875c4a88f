/*
 * Draws one contact row and runs its mouse behaviour, with up to three child widgets placed beside
 * the name. Paint asks the client's downloader for the head picture when the row has none of the
 * current size, and the picture's change signal comes back as Refresh. Refresh marks the child
 * widgets stale; LayoutCtrls uses the mark up once the row is visible, so several changes out of
 * view cost one update. SyncCtrls hides or drops the widgets when the row leaves the view. Buddy,
 * group and client are plain pointers that the row does not own.
 */
#include "contacts/buddy_item.h"

#include "appdata/app_images.h"
#include "appdata/presence_icons.h"
#include "appdata/translation_catalogue.h"
#include "base/head_image_downloader.h"
#include "base/image_routines.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_row_ctrls.h"
#include "contacts/buddy_tree.h"
#include "contacts/contacts_client.h"
#include "contacts/info_card_panel.h"
#include "contacts/row_images.h"
#include "ctrls/button.h"
#include "ctrls/popup_menu.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "skin/framework_styles.h"
#include "storage/buddy.h"
#include "storage/group.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace contacts {

namespace {

constexpr int kChatTimer = 0;
constexpr int kHeadRetryTimer = 1;
constexpr int kVipMarkSize = 18;

bool HasVip(const jwtalk::Buddy& buddy) { return buddy.vip != jwtalk::kNoVip && buddy.vip != 0; }

// The unread mark when the skin has none: a small red dot.
QImage UnreadMark() {
  const ui::SpotImage& skin = jwbase::GetSkinImage("unread_msg_point");
  if (!skin.IsEmpty()) {
    return skin.image;
  }
  QImage dot(9, 9, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(QColor(230, 40, 40));
  painter.drawEllipse(QRectF(0.5, 0.5, 8, 8));
  return dot;
}

// Controls go later: a control may be the sender of the signal that ends its row.
template <class W>
void DeleteLater(std::unique_ptr<W>& ctrl) {
  if (ctrl) {
    ctrl->hide();
    ctrl.release()->deleteLater();
  }
}

}  // namespace

// Falls back to 30 without a client or a stored value, and sets 30 again after a failed read so
// that the result does not hang on what the read left in size. The clamp bounds stored values: 10
// gives 30, 250 gives 100.
int HeadSizeOf(ContactsClient* client) {
  int size = 30;
  if (client != nullptr && !client->GetUserConfig().GetUserValue("buddytree.headsize", size)) {
    size = 30;
  }
  return std::clamp(size, 30, 100);
}

QPoint CardPositionBeside(const ItemTree& tree, int row_view_y, const InfoCardPanel& card) {
  const QSize size =
      card.width() > 0 && card.isVisible() ? card.size() : InfoCardPanel::GetDefaultSize();
  const QRect tree_rect = QRect(tree.mapToGlobal(QPoint(0, 0)), tree.size()).adjusted(-4, -4, 4, 4);
  const QScreen* screen = tree.screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  int x = tree_rect.left() - size.width();
  // With the tree's widened left edge at 200 and a card 250 wide, x would be -50, off a screen
  // that starts at 0, so the card goes to the right. If that side is too narrow as well, it moves
  // back by its own width and covers part of the tree.
  if (x < area.left()) {
    x = tree_rect.right() + 1;
    if (x + size.width() >= area.right() + 1) x -= size.width();
  }
  int y = tree.viewport()->mapTo(&tree, QPoint(0, row_view_y)).y() + tree_rect.top();
  if (y + size.height() >= area.bottom() + 1) y = area.bottom() + 1 - size.height();
  if (y < area.top()) y = area.top();
  return {x, y};
}

BuddyItem::BuddyItem(jwtalk::Buddy* buddy, const std::string* group, ContactsClient* client,
                     int order_mode, bool show_rich_status, bool show_more_button)
    : buddy_(buddy),
      group_(group),
      client_(client),
      order_mode_(order_mode),
      show_rich_status_(show_rich_status),
      show_more_button_(show_more_button) {}

// The copy takes the identity, options, callbacks and last reported presence and status, but not
// the head picture, nor the child widgets, which can have only one owner. It gets its own later:
// Paint attaches a head and LayoutCtrls makes the widgets.
BuddyItem::BuddyItem(const BuddyItem& other)
    : Item<BuddyKey>(other),
      BuddyOrGroupItem(other),
      sigslot::has_slots<>(other),
      WhenShowChanged(other.WhenShowChanged),
      WhenStatusChanged(other.WhenStatusChanged),
      buddy_(other.buddy_),
      group_(other.group_),
      client_(other.client_),
      order_mode_(other.order_mode_),
      show_rich_status_(other.show_rich_status_),
      show_more_button_(other.show_more_button_),
      last_show_(other.last_show_),
      last_status_(other.last_status_) {}

BuddyItem::~BuddyItem() {
  disconnect_all();
  DeleteLater(more_);
  DeleteLater(rich_);
  DeleteLater(vip_);
}

QSize BuddyItem::GetImageSize() const {
  const int size = HeadSizeOf(client_);
  return {size, size};
}

QImage BuddyItem::GetImage() const {
  const int size = GetImageSize().height();
  const QImage source = head_ && !head_->image.isNull() ? head_->image : DefaultHead(size);
  const bool gray = buddy_->GetShow() == 0;
  // Shaping costs more than a paint of the row: made again only when its inputs change.
  if (shaped_.isNull() || shaped_source_ != source.cacheKey() || shaped_size_ != size ||
      shaped_gray_ != gray) {
    shaped_ =
        jwbase::RoundCorners(jwbase::MakeSquareImage(gray ? Grayscale(source) : source, size));
    // cacheKey() changes with the pixel data, so a picture that arrives in the same entry is
    // noticed although the size and the grey state are unchanged.
    shaped_source_ = source.cacheKey();
    shaped_size_ = size;
    shaped_gray_ = gray;
  }
  return shaped_;
}

std::string BuddyItem::GetText() const { return buddy_->GetDisplayName(); }

QSize BuddyItem::GetTextSize() const {
  QSize size = ItemBase::GetTextSize();
  // Widens the name by 20 pixels for the badge: LayoutCtrls puts the 18-pixel mark at the right
  // end of the name rectangle, which leaves 2 pixels after the text.
  if (HasVip(*buddy_)) {
    size.rwidth() += kVipMarkSize + 2;
  }
  return size;
}

std::string BuddyItem::GetSubText() const { return buddy_->status; }

QFont BuddyItem::GetFont() const {
  QFont font = skin::StandardFont();
  font.setBold(true);
  font.setPixelSize(12);
  return font;
}

// By recency the value is the negated time, so the later of two contacts gets the smaller value:
// times 1000 and 2000 give -1000 and -2000. Otherwise there are three ranks: 0 for a present buddy
// on a desktop client, 1 for one present elsewhere, 2 for presence 0.
int BuddyItem::GetSortValue() const {
  if ((group_ != nullptr && *group_ == jwtalk::kRecentContactsGroup) || order_mode_ == 1) {
    return -int32_t(buddy_->active_time);
  }
  if (buddy_->GetShow() != 0) {
    return buddy_->IsDesktopClient() ? 0 : 1;
  }
  return 2;
}

void BuddyItem::Refresh() {
  ItemBase::Refresh();
  // Set before the layout, which otherwise only moves existing widgets and does not reload their
  // content. It stays set while the row is out of view.
  refresh_pending_ = true;
  LayoutCtrls();
}

void BuddyItem::Activate() {
  ContactsClient* client = client_;
  jwtalk::Buddy* buddy = buddy_;
  SetItemTimer(kChatTimer, 100, [client, buddy] {
    if (client != nullptr) {
      client->OpenChatWith(*buddy);
    }
  });
}

void BuddyItem::AttachHeadImage() {
  const int size = GetImageSize().height();
  jwbase::CachedHeadDownloader* downloader =
      client_ != nullptr ? client_->GetHeadDownloader(size) : nullptr;
  if (downloader == nullptr) {
    return;
  }
  jwbase::CacheRef<jwbase::ImageEntry> entry = downloader->GetByJid(buddy_->jid);
  if (!entry || entry.get() == head_.get()) {
    return;
  }
  if (head_) {
    // The entry belongs to a shared cache and may live on, so it must stop signalling a row that
    // has moved to another one.
    head_->WhenChanged.disconnect(this);
  }
  head_ = std::move(entry);
  head_size_ = size;
  head_->WhenChanged.connect(this, &BuddyItem::OnHeadLoaded);
}

void BuddyItem::Paint(QPainter& painter, const QRect& content, const RowStyle& style) {
  const int size = GetImageSize().height();
  if (!head_ || head_size_ != size) {
    jwbase::CachedHeadDownloader* downloader =
        client_ != nullptr ? client_->GetHeadDownloader(size) : nullptr;
    if (downloader != nullptr && downloader->HasJid(buddy_->jid)) {
      AttachHeadImage();
    } else if (downloader != nullptr) {
      // A head the downloader does not know yet is asked for 200 ms later, and only if the row is
      // still in the viewport, so rows that merely scroll past ask for nothing. A 36-pixel row at
      // y = -30 still counts, since 6 pixels show; at -36 it does not.
      SetItemTimer(kHeadRetryTimer, 200, [this] {
        int y = 0;
        if (tree() != nullptr && GetItemY(y) && y + GetSize().height() > 0 &&
            y < tree()->viewport()->height()) {
          AttachHeadImage();
          Refresh();
        }
      });
    }
  }
  PaintContent(painter, content, GetInk());
  const QRect image = image_rect.translated(content.topLeft());

  const int show = buddy_->GetShow();
  const std::string kind = buddy_->GetClientKind();
  if (show > 1 && !(show == 5 && kind != "webpage")) {
    const QImage icon = appdata::GetPresenceIconName(show, kind);
    if (!icon.isNull()) {
      painter.drawImage(image.right() + 1 - icon.width(), image.bottom() + 1 - icon.height(), icon);
    }
  }
  if (!IsHover() && !CountsSelected(style)) {
    painter.fillRect(content.marginsAdded(GetMargins()), QColor(255, 255, 255, 32));
  }
  if (buddy_->unread_count != 0) {
    const QImage mark = UnreadMark();
    painter.drawImage(image.right() + 1 - mark.width(), image.top(), mark);
  }
  if (buddy_->status != last_status_) {
    // The remembered value changes before the callback runs, so a repaint from inside the callback
    // does not report the same change again. As this happens in Paint, a row out of view reports
    // on its next paint.
    const std::string old = std::exchange(last_status_, buddy_->status);
    if (WhenStatusChanged) {
      WhenStatusChanged(old, last_status_);
    }
  }
  if (show != last_show_) {
    const int old = std::exchange(last_show_, show);
    if (WhenShowChanged) {
      WhenShowChanged(old, show);
    }
  }
}

void BuddyItem::Layout() {
  ItemBase::Layout();
  const int th = text_rect.height();
  // b is the height left over beside two text lines. With a 50-pixel head and 16-pixel text it is
  // 18, so the name starts at 18 / 3 + 7 = 13 and the status at 16 + 12 + 2 = 30. A negative b, as
  // with a 30-pixel head, keeps the base layout.
  const int b = image_rect.height() - 2 * th;
  if (b < 0) {
    return;
  }
  text_rect.moveTop(b / 3 + 7);
  if (!sub_text_rect.isEmpty()) {
    // setLeft moves only the left edge and so changes the width, which is why the width is saved
    // and put back.
    const int width = sub_text_rect.width();
    sub_text_rect.moveTop(th + (2 * b) / 3 + 2);
    sub_text_rect.setLeft(text_rect.left());
    sub_text_rect.setWidth(width);
  }
}

void BuddyItem::LayoutCtrls() {
  // A row out of view has no controls to place (SyncCtrls hid or released them); a pending
  // refresh waits for the row to come into view.
  if (tree() == nullptr || !visible()) {
    return;
  }
  Layout();
  const QRect name = text_rect.translated(rect().topLeft());
  LayoutRichStatus(name.right() + 1 + 10, name.top(), refresh_pending_);
  LayoutVipMark(name.right() + 1 - kVipMarkSize, name.top() - 4, refresh_pending_);
  LayoutButtons(refresh_pending_);
  refresh_pending_ = false;
}

void BuddyItem::LayoutRichStatus(int x, int y, bool force) {
  if (!show_rich_status_) {
    return;
  }
  // Once the view exists, an empty status is no reason to return: it must still be loaded, or the
  // old text would stay.
  const bool created = !rich_;
  if (created && buddy_->richstatus.empty()) {
    return;  // nothing to show: a thousand friends without one need no thousand text views
  }
  if (created) {
    rich_ = std::make_unique<RichStatusCtrl>();
    tree()->AdoptItemCtrl(rich_.get());
  }
  // Never past the row's right edge: a longer status ends in an ellipsis there.
  const int room = std::max(0, rect().right() - 26 - x);
  // The text gets 2 pixels less than the room because the widget is made 2 wider than its text
  // below: in a room of 100 the text may take 98.
  rich_->SetShownWidth(room - 2);
  if (created || force) {
    if (!rich_->SetHtml(buddy_->richstatus)) {
      rich_->SetHtml("");
    }
  }
  const QSize size = rich_->GetTextSize();
  if (visible() && size.width() > 0) {
    // Centred on the name line.
    const int name_height = text_rect.height();
    const int width = std::min(size.width() + 2, room);
    rich_->setGeometry(x, y + (name_height - size.height()) / 2, width, size.height());
    rich_->setVisible(width > 0);
  } else {
    rich_->hide();
  }
}

void BuddyItem::LayoutVipMark(int x, int y, bool force) {
  if (!HasVip(*buddy_)) {
    vip_.reset();
    return;
  }
  const bool created = !vip_;
  if (created) {
    vip_ = std::make_unique<BuddyVipMark>(nullptr);
    tree()->AdoptItemCtrl(vip_.get());
    ContactsClient* client = client_;
    vip_->WhenAction = [client] {
      if (client != nullptr) {
        client->OpenWebPage(client->GetWebSite());
      }
    };
  }
  if (created || force) {
    vip_->SetGray(buddy_->vip > 0);
  }
  if (visible()) {
    vip_->setGeometry(x, y, kVipMarkSize, kVipMarkSize);
    vip_->show();
  } else {
    vip_->hide();
  }
}

void BuddyItem::LayoutButtons(bool /*force*/) {
  if (!show_more_button_) {
    return;
  }
  if (!more_) {
    more_ = std::make_unique<ctrls::Button>();
    tree()->AdoptItemCtrl(more_.get());
    skin::ApplySkin<ctrls::Button>(more_.get(), "button_operation");
    more_->SetImage(jwbase::GetSkinImage("btn_operation").image);
    more_->setToolTip(QString::fromStdString(appdata::Translate("More")));
    more_->hide();
    QPointer<ItemTree> owner(tree());
    more_->WhenAction = [this, owner] {
      appdata::MenuCmdList list;
      BuildOperationMenu(list);  // the commands hold the buddy's jid, not this row
      if (list.commands().empty() || !owner) {
        return;
      }
      ctrls::ExecPopupMenu(*owner, QCursor::pos(), [&](QMenu& menu) { list.ShowMenu(menu); });
    };
  }
  // Takes 16 of the last 22 pixels of the row. The rich status ends 26 pixels short of the right
  // edge, so the two do not overlap.
  more_->setGeometry(rect().right() + 1 - 22, rect().top() - 2, 16, 16);
}

void BuddyItem::SyncCtrls() {
  if (visible()) {
    // Made or placed now: the row may come back at the place it left, which lays out nothing.
    LayoutCtrls();
    return;
  }
  // The rich status view is the heavy one; it is made again when the row comes back.
  DeleteLater(rich_);
  if (vip_) {
    vip_->hide();
  }
  if (more_) {
    more_->hide();
  }
}

void BuddyItem::MouseEnter() {
  if (more_) {
    more_->show();
    more_->raise();
  }
  ItemBase::MouseEnter();
}

void BuddyItem::MouseLeave() {
  if (more_) {
    more_->hide();
  }
  ItemBase::MouseLeave();
}

void BuddyItem::MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) {
  ItemBase::MouseEvent(event, pos, keys);
  if (event != ItemMouse::kMove && event != ItemMouse::kLeftUp) {
    return;
  }
  auto* owner = dynamic_cast<BuddyTree*>(tree());
  InfoCardPanel* card = owner != nullptr ? owner->info_card() : nullptr;
  const int line = owner != nullptr ? owner->GetNodeLine(node()) : -1;
  if (card == nullptr || line < 0) {
    return;
  }
  const QMargins margins = GetMargins();
  // pos counts from the row's corner, the rectangles from the content inside the margins: with
  // margins of 3, (10, 10) becomes (7, 7).
  const QPoint content_pos = pos - QPoint(margins.left(), margins.top());
  const QString status = QString::fromStdString(buddy_->status);
  if (!image_rect.contains(content_pos) && !text_rect.contains(content_pos)) {
    card->ShowLater(nullptr, 0, 0);
    if (owner->toolTip() != status) owner->setToolTip(status);
    return;
  }
  const QPoint at = CardPositionBeside(*owner, owner->GetLineRect(line).top(), *card);
  card->ShowLater(buddy_, at.x(), at.y(), event == ItemMouse::kLeftUp ? 1 : -1);
  if (!owner->toolTip().isEmpty()) owner->setToolTip(QString());
}

// The buddy handed over is the one under the cursor, copied first because the callback may refill
// the tree and take the row away with it. The base handler runs afterwards only if the cursor
// still has a row.
void SearchBuddyItem::MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) {
  ItemTree* owner = tree();
  if (event == ItemMouse::kLeftUp && owner != nullptr) {
    // rect() starts inside the margins, so taking 3 pixels off each way gives the row's corner,
    // from which pos counts.
    const bool on_more = more_button() != nullptr && more_button()->isVisible() &&
                         more_button()->geometry().contains(rect().topLeft() - QPoint(3, 3) + pos);
    auto* buddy_tree = dynamic_cast<BuddyTree*>(owner);
    auto* chosen = dynamic_cast<BuddyItem*>(owner->GetItem(owner->GetCursor()));
    if (!on_more && buddy_tree != nullptr && chosen != nullptr && owner->GetCursor() > 0 &&
        buddy_tree->WhenBuddyChosen) {
      const jwtalk::Buddy copy = *chosen->GetBuddy();
      buddy_tree->WhenBuddyChosen(copy);
      if (!owner->GetItem(owner->GetCursor())) {
        return;  // the owner refilled the list
      }
    }
  }
  BuddyItem::MouseEvent(event, pos, keys);
}

}  // namespace contacts
