#include "contacts/info_card_panel.h"

#include "appdata/app_images.h"
#include "appdata/presence_icons.h"
#include "appdata/translation_catalogue.h"
#include "base/head_image_downloader.h"
#include "base/image_routines.h"
#include "base/async_http_request.h"
#include "contacts/contacts_client.h"
#include "contacts/hover_card.h"
#include "contacts/signature_ctrl.h"
#include "ctrls/button.h"
#include "ctrls/look_painter.h"
#include "ctrls/user_image.h"
#include "skin/bind/skin_items.h"
#include "skin/ctrl_styles.h"
#include "skin/data_loader.h"
#include "storage/buddy.h"
#include "storage/jid_convert.h"
#include "ui/rich_text_view.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <sstream>
#include <string>

namespace contacts {

namespace {

constexpr int kShowHideTimer = 1;
constexpr int kHoverCheckTimer = 2;
constexpr int kFadeSteps = 5;
constexpr int kFadeIntervalMs = -50;
// Room right of the name: the VIP badge (18 + 2) and the close button's column; the rest is
// the picture column and its gaps.
constexpr int kNameReservedWidth = 165;
constexpr QRect kPortraitRect{10, 10, 80, 80};
constexpr QRect kPresenceRect{115, 10, 20, 20};
constexpr QRect kNameRect{135, 12, 130, 16};
constexpr QRect kCloseRect{224, 4, 10, 10};
constexpr int kStatusHeight = 18;
constexpr QRect kNoteTitleRect{10, 107, 228, 14};
constexpr QRect kNoteTextRect{10, 125, 228, 43};
constexpr int kThumbnailXs[] = {12, 72, 132, 192};
constexpr int kThumbnailY = 188;
constexpr int kThumbnailSide = 50;

std::unique_ptr<ui::RichTextView> MakeNoteView(QWidget* parent) {
  auto view = std::make_unique<ui::RichTextView>(parent);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setFrameShape(QFrame::NoFrame);
  view->viewport()->setAutoFillBackground(false);
  view->setStyleSheet(QStringLiteral("background: transparent"));
  return view;
}

}  // namespace

InfoCardPanel::InfoCardPanel(QWidget* owner, ContactsClient* client)
    : InfoCardBase(owner != nullptr ? owner->window() : nullptr,
                   Qt::Tool | Qt::FramelessWindowHint),
      owner_(owner),
      client_(client) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(kBareSize);
  stat_name = QStringLiteral("100188");

  portrait_ = std::make_unique<jwtalk::UserImageCtrl>(this);
  portrait_->setGeometry(kPortraitRect);
  skin::SetSkinActiveFrame(portrait_frame_, "infocard_portrait_frame");
  ctrls::SetFrame(*portrait_, 0, portrait_frame_);
  portrait_->WhenClick = [this] { OpenProfile(); };

  presence_ = std::make_unique<QLabel>(this);
  presence_->setGeometry(kPresenceRect);
  presence_->setAlignment(Qt::AlignCenter);

  name_ = std::make_unique<ctrls::AutoWidthCtrl<ctrls::LinkText>>(this);
  name_->setGeometry(kNameRect);
  QFont name_font(QStringLiteral("tahoma"));
  name_font.setBold(true);
  name_font.setPixelSize(16);
  name_->setFont(name_font);
  static const skin::TextStyle kNameInk{QColor(56, 89, 156), QColor(56, 89, 156)};
  name_->SetStyle(&kNameInk);
  name_->WhenClick = [this] { OpenProfile(); };

  vip_ = std::make_unique<jwtalk::SmallVipMark>(this);
  vip_->setGeometry(270, 12, 18, 18);
  skin::ApplySkin<ctrls::Button>(vip_.get(), "button_vip");
  vip_->hide();
  QObject::connect(vip_.get(), &QAbstractButton::clicked, this, [this] {
    if (client_ != nullptr) client_->OpenWebPage(client_->GetWebSite());
  });

  // Read-only: a click shows the text selectable, for copying.
  status_ = std::make_unique<SignatureCtrl>(this);
  status_->SetReadOnly(true);
  status_->SetEditHeight(kStatusHeight);
  status_->setGeometry(115, 34, width() - 20 - 115, kStatusHeight);
  skin::ApplySkin<QWidget>(status_.get(), "infocard_status");

  close_ = std::make_unique<ctrls::Button>(this);
  close_->setGeometry(kCloseRect);
  skin::ApplySkin<ctrls::Button>(close_.get(), "infocard_close");
  close_->setToolTip(QString::fromStdString(appdata::Translate("Close info card")));
  QObject::connect(close_.get(), &QAbstractButton::clicked, this, [this] { OnCloseButton(); });

  note_title_ = MakeNoteView(this);
  note_title_->setGeometry(kNoteTitleRect);
  // One line of 14 pixels: a scroll bar there would only hide the title's end.
  note_title_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note_text_ = MakeNoteView(this);
  note_text_->setGeometry(kNoteTextRect);
  note_title_->WhenLink = [this](const std::string& target) {
    if (client_ != nullptr && IsWebLink(target)) client_->OpenWebPage(target);
  };
  for (int i = 0; i < 4; ++i) {
    thumbnails_[i] = std::make_unique<jwtalk::UserImageCtrl>(this);
    thumbnails_[i]->setGeometry(kThumbnailXs[i], kThumbnailY, kThumbnailSide, kThumbnailSide);
    thumbnails_[i]->WhenClick = [this, i] { OpenAlbum(i); };
  }
  LoadPortrait();
}

InfoCardPanel::~InfoCardPanel() {
  ui::KillTimeCallback(this, kShowHideTimer);
  ui::KillTimeCallback(this, kHoverCheckTimer);
  disconnect_all();
}

bool InfoCardPanel::IsScheduled() const { return ui::ExistsTimeCallback(this, kShowHideTimer); }

void InfoCardPanel::ShowLater(jwtalk::Buddy* buddy, int x, int y, int delay_ms) {
  const QPoint point(x, y);
  if (buddy == pending_ && point == pending_point_ && IsScheduled()) {
    return;
  }
  if (buddy == shown_ && isVisible() && point == pos()) {
    ui::KillTimeCallback(this, kShowHideTimer);
    pending_ = buddy;
    return;
  }
  pending_ = buddy;
  pending_point_ = point;
  if (delay_ms < 0) {
    delay_ms = isVisible() && buddy != nullptr ? kSwitchDelayMs : kShowDelayMs;
  }
  scheduled_delay_ms_ = delay_ms;
  ui::SetTimeCallback(this, delay_ms, [this] { Show(); }, kShowHideTimer);
}

void InfoCardPanel::Show() {
  disconnect_all();
  shown_ = pending_;
  const QPoint point = pending_point_;
  if (shown_ == nullptr || point.isNull()) {
    ui::KillTimeCallback(this, kHoverCheckTimer);
    hide();
    return;
  }
  ui::SetTimeCallback(this, -kHoverCheckMs, [this] { CheckHover(); }, kHoverCheckTimer);
  LoadPortrait();

  const QString name = QString::fromStdString(shown_->GetDisplayName());
  portrait_->setToolTip(name);
  name_->max_width = kBareSize.width() - kNameReservedWidth;
  // A name longer than its room ends in "…" rather than being cut off mid-letter; the
  // portrait's tip tells it whole.
  name_->setText(name);
  if (name_->GetTextWidth() > name_->max_width) {
    const int room =
        name_->max_width - (name_->GetTextWidth() - name_->fontMetrics().horizontalAdvance(name));
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideRight, room));
  }
  name_->FitWidth();

  const int vip = shown_->vip == jwtalk::kNoVip ? 0 : shown_->vip;
  vip_->setVisible(vip != 0);
  if (vip != 0) {
    vip_->SetGray(vip > 0);
    vip_->setGeometry(name_->geometry().right() + 1 + 2, name_->y() + (name_->height() - 18) / 2,
                      18, 18);
  }
  ShowStatus();
  presence_->setPixmap(
      QPixmap::fromImage(appdata::GetPresenceIconName(shown_->GetShow(), shown_->GetClientKind())));
  ApplyCard(InfoCardData());

  PlaceAt(point, kBareSize);
  if (!isVisible()) {
    SetAlpha(0);
    QWidget::show();
    StartFade(kFadeSteps, kFadeIntervalMs);
  }
}

// Read only, as in the friend rows: an empty status shows nothing, and the text is the tip.
void InfoCardPanel::ShowStatus() {
  const std::string& html = !shown_->richstatus.empty() ? shown_->richstatus : shown_->status;
  status_->SetText(shown_->status, html);
}

void InfoCardPanel::PlaceAt(QPoint top_left, QSize size) {
  const QScreen* screen = QGuiApplication::screenAt(top_left);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  QRect r(top_left, size);
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.top() < area.top()) r.moveTop(area.top());
    if (r.left() < area.left()) r.moveLeft(area.left());
  }
  setGeometry(r);
}

void InfoCardPanel::CheckHover() {
  const QPoint mouse = QCursor::pos();
  if (frameGeometry().contains(mouse) || owner_ == nullptr) {
    return;
  }
  const QRect owner_rect(owner_->mapToGlobal(QPoint(0, 0)), owner_->size());
  const bool focused = owner_->window()->isActiveWindow() || hasFocus();
  if (focused && owner_rect.contains(mouse)) {
    return;
  }
  ShowLater(nullptr, 0, 0);
}

void InfoCardPanel::LoadPortrait() {
  if (shown_ == nullptr || client_ == nullptr) {
    return;
  }
  const int64_t uid = jwtalk::JidTextToUid(shown_->jid.Str());
  const std::optional<std::string> picture = client_->LookupUserPicture(uid);
  if (!picture) {
    return;
  }
  if (picture->empty()) {
    portrait_entry_.reset();
  } else if (jwbase::CachedHeadDownloader* heads = client_->GetHeadDownloader(100)) {
    portrait_entry_ = heads->GetByJid(shown_->jid);
    if (portrait_entry_) {
      portrait_entry_->WhenChanged.connect(this, &InfoCardPanel::OnPortraitLoaded);
    }
  }
  OnPortraitLoaded();
  RequestInfoCard();
}

void InfoCardPanel::OnPortraitLoaded() {
  QImage picture = portrait_entry_ ? portrait_entry_->image : QImage();
  if (picture.isNull()) {
    picture = appdata::GetAppImagePortraitNew().scaled(portrait_->width(), portrait_->width(),
                                                       Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation);
  }
  portrait_->SetImage(jwbase::RoundCorners(picture));
}

void InfoCardPanel::ApplyCard(const InfoCardData& data) {
  data_ = data;
  const std::string url =
      !data.note_url.empty() && client_ != nullptr ? client_->MakeTicketRedirectUrl(data.note_url)
                                                   : data.note_url;
  note_title_->SetQtf(NoteTitleQtf(data.note_title, url));
  note_text_->SetQtf(NoteTextQtf(data.note_text));
  for (auto& thumbnail : thumbnails_) {
    thumbnail->StopFade();
    thumbnail->SetImage(QImage());
  }
  if (isVisible() && data.HasNoteOrAlbums()) {
    PlaceAt(pos(), kFullSize);
  }
}

void InfoCardPanel::RequestInfoCard() {
  if (shown_ == nullptr || client_ == nullptr) {
    return;
  }
  auto* request = new jwbase::AsyncHttpRequest();
  request->SignalComplete.connect(this, &InfoCardPanel::OnCardReply);
  request->set_auto_delete(true);
  request->SetUrl(HoverCardUrl(client_->GetWebSite(), shown_->jid.Str(), client_->GetOwnJid()));
  request->Start();
}

void InfoCardPanel::OnCardReply(int status, const std::string& body) {
  if (shown_ == nullptr || status != 200) {
    return;
  }
  InfoCardData record;
  std::istringstream in(body);
  if (!ParseInfoCardXml(record, in)) {
    return;
  }
  ApplyCard(record);
  if (!data_.album_images.empty()) {
    album_counter_ = 0;
    RequestAlbumImage(data_.album_images[0]);
  }
}

void InfoCardPanel::RequestAlbumImage(const std::string& url) {
  if (!IsWebLink(url)) {
    OnAlbumImage(0, std::string());  // no picture from elsewhere; the chain goes on
    return;
  }
  auto* request = new jwbase::AsyncHttpRequest();
  request->SignalComplete.connect(this, &InfoCardPanel::OnAlbumImage);
  request->set_auto_delete(true);
  request->set_no_redirect(true);
  request->SetUrl(url);
  request->Start();
}

void InfoCardPanel::OnAlbumImage(int status, const std::string& body) {
  if (status == 200 && album_counter_ >= 0 && album_counter_ < static_cast<int>(thumbnails_.size())) {
    QImage picture;
    if (picture.loadFromData(reinterpret_cast<const uchar*>(body.data()),
                             static_cast<int>(body.size()))) {
      thumbnails_[album_counter_]->StartFade(jwbase::MakeSquareImage(picture, kThumbnailSide), 3,
                                             -100);
    }
  }
  ++album_counter_;
  const int limit = std::min<int>(data_.album_images.size(), thumbnails_.size());
  if (album_counter_ < limit) {
    RequestAlbumImage(data_.album_images[album_counter_]);
  }
}

void InfoCardPanel::OpenProfile() {
  if (shown_ == nullptr || client_ == nullptr) {
    return;
  }
  const int64_t uid = -jwtalk::JidTextToUid(shown_->jid.Str());
  client_->OpenWebPage(client_->GetWebSite() + "/" + std::to_string(uid));
}

void InfoCardPanel::OpenAlbum(int index) {
  if (client_ == nullptr || index < 0 || index >= static_cast<int>(data_.album_pages.size()) ||
      index >= static_cast<int>(thumbnails_.size()) || thumbnails_[index]->image().isNull()) {
    return;
  }
  client_->OpenWebPage(data_.album_pages[index]);
}

void InfoCardPanel::OnCloseButton() {
  shown_ = nullptr;
  portrait_entry_.reset();
  ui::KillTimeCallback(this, kHoverCheckTimer);
  hide();
}

void InfoCardPanel::DropBuddy() {
  disconnect_all();
  ui::KillTimeCallback(this, kShowHideTimer);
  ui::KillTimeCallback(this, kHoverCheckTimer);
  shown_ = nullptr;
  pending_ = nullptr;
  portrait_entry_.reset();
  hide();
}

jwtalk::UserImageCtrl* InfoCardPanel::GetThumbnail(int index) const {
  return index >= 0 && index < static_cast<int>(thumbnails_.size()) ? thumbnails_[index].get()
                                                                     : nullptr;
}

void InfoCardPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);  // under a skin whose look leaves parts open
  ctrls::PaintLook(painter, rect(),
                   jwbase::GetDataLoader().Get<ui::Look>("infocard_panellook", ui::Look()));
}

void InfoCardPanel::resizeEvent(QResizeEvent* event) {
  InfoCardBase::resizeEvent(event);
  status_->setGeometry(115, 34, width() - 20 - 115, status_->height());
}

void InfoCardPanel::MouseIn() {
  if (pending_ == nullptr) {
    ui::KillTimeCallback(this, kShowHideTimer);
  }
}

void InfoCardPanel::MouseOut() { ShowLater(nullptr, 0, 0); }

bool InfoCardPanel::IsMouseIn() const { return frameGeometry().contains(QCursor::pos()); }

}  // namespace contacts
