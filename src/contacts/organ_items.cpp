/*
 * Gives the organization list its rows: sections that fold on a click, and persons drawn from a
 * directory entry plus the contact linked to it. Rows hold plain pointers to directory, client and
 * card and own none of them, so they must not be used once those are gone. A portrait comes
 * lazily: Paint draws what is there, then attaches a portrait the downloader has or sets a timer,
 * and the cache entry's WhenChanged signal refreshes the row later. MailtoUrl stands apart and
 * checks an e-mail text before it becomes a link.
 */
#include "contacts/organ_items.h"

#include "appdata/presence_icons.h"
#include "base/head_image_downloader.h"
#include "base/image_routines.h"
#include "contacts/contacts_client.h"
#include "contacts/info_card_panel.h"
#include "contacts/organ_tree.h"
#include "contacts/organization.h"
#include "contacts/row_images.h"
#include "skin/data_loader.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QApplication>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace contacts {

namespace {

constexpr int kHeadRetryTimer = 1;
// Wait between painting a row without a fitting portrait and asking for one, so that rows scrolled
// past quickly cause no request.
constexpr int kHeadRetryMs = 200;

}  // namespace

// --- sections ---

const std::string* SectionItem::GetGroupName() const { return &unit_->name; }

QImage SectionItem::GetImage() const {
  return GroupMark(tree() != nullptr && tree()->IsOpen(node()));
}

// The count is what CountVisible last stored in the unit, so it follows the search filter: a unit
// with 12 matches reads "name  (12)".
std::string SectionItem::GetText() const {
  return unit_->name + "  (" + std::to_string(unit_->count) + ")";
}

std::string SectionItem::GetTip() const {
  return tree() != nullptr && tree()->IsOpen(node()) ? "收起该组" : "展开该组";
}

void SectionItem::MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) {
  ItemBase::MouseEvent(event, pos, keys);
  if ((event == ItemMouse::kLeftUp || event == ItemMouse::kLeftDouble) && tree() != nullptr) {
    tree()->Open(node(), !tree()->IsOpen(node()));
    // The tip names what the next click does, so it is read again after the toggle; otherwise it
    // would still offer the action just done.
    tree()->setToolTip(QString::fromStdString(GetTip()));
  }
}

// --- persons ---

PersonItem::PersonItem(const PersonItem& other)
    : Item<PersonKey>(other),
      BuddyOrGroupItem(other),
      sigslot::has_slots<>(other),
      person_(other.person_),
      unit_(other.unit_),
      client_(other.client_),
      card_(other.card_),
      head_(other.head_),
      head_size_(other.head_size_) {
  // The copy shares the cache entry but needs a connection bound to its own address, or a portrait
  // that arrives later would not refresh it.
  if (head_) {
    head_->WhenChanged.connect(this, &PersonItem::OnHeadLoaded);
  }
}

// Runs before head_ is released, so no signal of the entry can reach a row that is half destroyed.
PersonItem::~PersonItem() { disconnect_all(); }

jwtalk::Buddy* PersonItem::GetBuddy() const { return person_->buddy; }

const std::string* PersonItem::GetGroupName() const { return &unit_->name; }

QSize PersonItem::GetImageSize() const {
  const int size = HeadSizeOf(client_);
  return {size, size};
}

QImage PersonItem::GetImage() const {
  const int size = GetImageSize().height();
  QImage image = head_ && !head_->image.isNull() ? jwbase::MakeSquareImage(head_->image, size)
                                                 : DefaultHead(size);
  // Grey marks a person without a contact or one whose GetShow is 0, the same test GetSortValue
  // uses; a change to one belongs in the other.
  if (person_->buddy == nullptr || person_->buddy->GetShow() == 0) {
    image = Grayscale(image);
  }
  return jwbase::RoundCorners(image);
}

std::string PersonItem::GetText() const { return person_->name; }

std::string PersonItem::GetSubText() const {
  return person_->buddy != nullptr ? person_->buddy->status : std::string();
}

int PersonItem::GetSortValue() const {
  return person_->buddy == nullptr || person_->buddy->GetShow() == 0 ? 1 : 0;
}

// Comparing pointers is enough because CountVisible takes the linked contacts from the same data
// manager that GetSelf asks.
bool PersonItem::IsSelf() const {
  jwtalk::DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  return model != nullptr && person_->buddy != nullptr && model->GetSelf() == person_->buddy;
}

void PersonItem::AttachHeadImage() {
  jwbase::CachedHeadDownloader* heads = client_ != nullptr && person_->buddy != nullptr
                                            ? client_->GetHeadDownloader(GetImageSize().height())
                                            : nullptr;
  if (heads == nullptr) {
    return;
  }
  jwbase::CacheRef<jwbase::ImageEntry> entry = heads->GetByJid(person_->buddy->jid);
  // The same entry again means the connection already exists; going on would only drop it and make
  // it anew.
  if (!entry || entry.get() == head_.get()) {
    return;
  }
  // The old entry may live on in the cache, so it is disconnected while head_ still refers to it.
  if (head_) {
    head_->WhenChanged.disconnect(this);
  }
  head_ = std::move(entry);
  head_size_ = GetImageSize().height();
  head_->WhenChanged.connect(this, &PersonItem::OnHeadLoaded);
}

void PersonItem::CheckHeadLater() {
  int y = 0;
  // The timer may fire after the row was scrolled away, so its place is checked again. With a
  // height of 46, y = -45 still shows one pixel and y = -46 shows none.
  if (tree() != nullptr && GetItemY(y) && y > -GetSize().height() &&
      y < tree()->viewport()->height()) {
    AttachHeadImage();
  }
}

// Spreads the spare height evenly above, between and below the two text lines. An image 40 high
// with text lines of 14 leaves b = 12: the name goes to 4 and the status to 14 + 8 = 22, ending at
// 36. With less than 6 to spare the base layout stays.
void PersonItem::Layout() {
  ItemBase::Layout();
  const int th = text_rect.height();
  const int b = image_rect.height() - 2 * th;
  if (b < 6) {
    return;
  }
  text_rect.moveTop(b / 3);
  if (!sub_text_rect.isEmpty()) {
    const int width = sub_text_rect.width();
    sub_text_rect.moveTop(th + (2 * b) / 3);
    sub_text_rect.setLeft(text_rect.left());
    // setLeft moves only the left edge and so changes the width; the saved width is put back.
    sub_text_rect.setWidth(width);
  }
}

void PersonItem::Paint(QPainter& painter, const QRect& content, const RowStyle& style) {
  Layout();
  const QRect head = image_rect.translated(content.topLeft());
  const ui::SpotImage& frame = jwbase::GetSkinImage("main_headframe");
  if (!frame.IsEmpty()) {
    painter.drawImage(head.adjusted(-3, -3, 3, 3), frame.image);
  }
  PaintContent(painter, content, GetInk());

  const int show = person_->buddy != nullptr ? person_->buddy->GetShow() : 0;
  if (show != 0 && show != 1 && show != 5) {
    const QImage icon = appdata::GetPresenceIconName(show, person_->buddy->GetClientKind());
    if (!icon.isNull()) {
      // The icon hangs 4 pixels over the lower right corner but never starts before the centre of
      // the head. A head 40 wide at 0 and an icon of 16 give 40 - 16 + 4 = 28; a head of 20 gives
      // 8, so the centre at 9 wins.
      const int x = std::max(head.right() + 1 - icon.width() + 4, head.center().x());
      const int y = std::max(head.bottom() + 1 - icon.height() + 4, head.center().y());
      painter.drawImage(x, y, icon);
    }
  }
  // Drawn after the content, so the thin white layer pales the whole row, margins included;
  // hovered and selected rows keep full colour.
  if (!IsHover() && !CountsSelected(style)) {
    painter.fillRect(content.marginsAdded(GetMargins()), QColor(255, 255, 255, 32));
  }

  const int size = GetImageSize().height();
  // head_size_ is the size the portrait was asked for. After a change of the head size setting it
  // differs, and the row looks for a portrait again although it has one.
  if (head_ && !head_->image.isNull() && head_size_ == size) {
    return;
  }
  jwbase::CachedHeadDownloader* heads =
      client_ != nullptr ? client_->GetHeadDownloader(size) : nullptr;
  if (heads != nullptr && person_->buddy != nullptr && heads->HasJid(person_->buddy->jid)) {
    AttachHeadImage();
  } else if (heads != nullptr) {
    SetItemTimer(kHeadRetryTimer, kHeadRetryMs, [this] { CheckHeadLater(); });
  }
}

std::string PersonItem::ToolTipText() const {
  std::string tip;
  if (!person_->email.empty()) tip += "邮箱:" + person_->email + " ";
  if (!person_->phone.empty()) tip += "座机:" + person_->phone + " ";
  if (!person_->office.empty()) tip += "职务:" + person_->office + " ";
  return tip;
}

void PersonItem::MouseLeave() {
  if (card_ != nullptr) {
    card_->ShowLater(nullptr, 0, 0, -1);
  }
  ItemBase::MouseLeave();
}

void PersonItem::MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) {
  ItemBase::MouseEvent(event, pos, keys);
  ItemTree* owner = tree();
  // A release needs the card, a move does not: past this test card_ is non-null for kLeftUp, which
  // the next step relies on, but may be null for kMove.
  if (owner == nullptr || (event != ItemMouse::kMove && event != ItemMouse::kLeftUp) ||
      (event == ItemMouse::kLeftUp && card_ == nullptr)) {
    return;
  }
  if (event == ItemMouse::kLeftUp && card_->isVisible()) {
    card_->ShowLater(nullptr, 0, 0, 1);
    return;
  }
  if (!owner->window()->isActiveWindow()) {
    return;
  }
  const int line = owner->GetNodeLine(node());
  if (line >= 0 && card_ != nullptr && person_->buddy != nullptr) {
    const QMargins margins = GetMargins();
    // The event position counts from the row's corner, margins included, while image_rect and
    // text_rect count from the content. With margins of 3, a hit at (10, 10) is tested as (7, 7).
    const QPoint content_pos = pos - QPoint(margins.left(), margins.top());
    if (!image_rect.contains(content_pos) && !text_rect.contains(content_pos)) {
      card_->ShowLater(nullptr, 0, 0, -1);
      const QString tip = QString::fromStdString(ToolTipText());
      if (owner->toolTip() != tip) owner->setToolTip(tip);
      return;
    }
    const QPoint at = CardPositionBeside(*owner, owner->GetLineRect(line).top(), *card_);
    card_->ShowLater(person_->buddy, at.x(), at.y(), event == ItemMouse::kLeftUp ? 1 : -1);
  }
  // Reached over the portrait or name, and also for a row with no card, contact or line; the text
  // tip is cleared so that it does not stand beside the card.
  if (!owner->toolTip().isEmpty()) owner->setToolTip(QString());
}

// --- mail ---

std::string MailtoUrl(const std::string& email) {
  const std::size_t at = email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == email.size() ||
      email.find('@', at + 1) != std::string::npos) {
    return {};
  }
  // Refuses what could end the address part or add fields to the link: "a@b?subject=x" passes the
  // '@' checks and fails here on '?'. Bytes from 0x80 up are let through; without the cast to
  // unsigned they could be negative and count as blanks.
  for (const char ch : email) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f || c == '?' || c == '&' || c == '#' || c == '%') {
      return {};
    }
  }
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // DecodedMode takes the text literally, and FullyEncoded below turns non-ASCII letters into
  // percent codes.
  url.setPath(QString::fromStdString(email), QUrl::DecodedMode);
  return url.isValid() ? url.toString(QUrl::FullyEncoded).toStdString() : std::string();
}

}  // namespace contacts
