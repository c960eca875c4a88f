/*
 * Runs one full-screen photo view from the album query to the shrinking close. LoadAlbum sends the
 * query, OnAlbumQueryDone looks for the wanted photo in the answer and has the photo store load
 * the album, and the store's signal leads through OnPhotosLoaded and ShowFirst to the window. From
 * then on OnSelect sets up the chosen photo and OnBigImageLoaded fills in a picture that arrives
 * later, with pid_ deciding which arrival still counts. Until the window opens, messages appear on
 * a panel parented to the clicked picture. Close and CancelLoading both end in the manager's
 * RemoveViewer, which defers the deletion.
 */
#include "photo/image_view_ctrl.h"

#include "appdata/translation_catalogue.h"
#include "base/photo_downloader.h"
#include "config/config_impl.h"
#include "config/stat_timing.h"
#include "ctrls/anim_ctrls.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/picture_save.h"
#include "ctrls/text_labels.h"
#include "photo/download_progress_wnd.h"
#include "photo/download_wnd_manager.h"
#include "photo/image_loader.h"
#include "photo/image_view_manager.h"
#include "photo/photo_client.h"
#include "photo/photo_manager.h"
#include "platform/message_channel.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "skin/framework_styles.h"
#include "social/async_fb_http_req.h"
#include "social/graph_request.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>

namespace jwtalk {
namespace {

enum : int { kShowTimer = 101, kCloseTimer = 102, kFitTimer = 103 };
constexpr uint32_t kCloseMessage = 0x0010;  // WM_CLOSE
constexpr int kArrowSize = 72;
constexpr int kBarInset = 7;  // the bar starts this far below the band's top
constexpr int kCloseStepMs = 20;
constexpr int kCloseSteps = 4;
constexpr char kImageSaveKey[] = "main.image-save-path";
constexpr char kStatKey[] = "stat-m.imgview";

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

FolderQuestion& Question() {
  static FolderQuestion question;
  return question;
}

// Falls back from the widget's screen to the primary one, and to a fixed 1280 by 800 area when
// there is no screen at all.
QRect WorkArea(const QWidget* widget) {
  const QScreen* screen =
      widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// The normal look of a skinned button, as a picture.
QImage ButtonPicture(const std::string& key) {
  const skin::ButtonStyle& style =
      jwbase::GetDataLoader().Get<skin::ButtonStyle>(key, skin::ButtonStyle{});
  const ui::SpotImage* image = style.look[0].image();
  return image != nullptr ? image->image : QImage();
}

// Going through QVariant lets a JSON number compare as text too: a pid sent as 42 gives "42". A
// name that is absent gives an empty string, which callers treat as no value.
std::string Text(const QJsonObject& item, const char* name) {
  return item.value(QLatin1String(name)).toVariant().toString().toStdString();
}

}  // namespace

void SetFolderQuestion(FolderQuestion question) { Question() = std::move(question); }

QString AskFolder(QWidget* owner, const QString& title, const QString& folder) {
  // An empty std::function tests false, so setting an empty question brings the dialog back.
  if (Question()) {
    return Question()(owner, title, folder);
  }
  return QFileDialog::getExistingDirectory(owner, title, folder);
}

// The bar is a child widget and also held by bar_. The destructor resets bar_ before the QWidget
// base deletes its children, and a deleted child leaves its parent's list, so it is freed once.
ImageViewCtrl::ImageViewCtrl(ImageViewManager* manager, PhotoManager* photos, PhotoClient* client)
    : ctrls::ImageView(QString()),
      bar_(std::make_unique<ImageViewBar>(&photos->GetPhotoList(), "",
                                          &photos->GetThumbnailLoader(), this)),
      manager_(manager),
      photos_(photos),
      previous_(new ctrls::AnimatePicButton(this)),
      next_(new ctrls::AnimatePicButton(this)),
      images_(&photos->GetImageLoader()),
      client_(client) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFocusPolicy(Qt::StrongFocus);
  Init();
}

ImageViewCtrl::~ImageViewCtrl() {
  if (channel_) {
    platform::WithdrawChannel(*channel_, kChannelName);
  }
  // The notice's WhenClose writes to members of this viewer, so it is closed while they still
  // exist. As a child widget it would otherwise live on until the QWidget base is destroyed, after
  // the members.
  if (notice_) {
    notice_->Close();
  }
  if (panel_ && panel_->parent() != this) {
    panel_->setParent(this);  // goes with the viewer, not with the story's picture
  }
  images_->Clear();
  // The query's completion captures this viewer, so the request is dropped along with it.
  query_.reset();
  bar_.reset();  // clears the photo list
}

void ImageViewCtrl::Init() {
  // ShowViewer sets a second mark under the same key and object once the window is up.
  jwbase::StatTiming().MarkMulti(kStatKey, this);
  std::string language = jwbase::AppConfig().GetString("main.Language");
  if (language.empty()) {
    language = "EN-US";
  }
  bar_->WhenRotate = [this](int type) { RotateBy(type); };
  bar_->WhenZoom = [this](int delta, bool wheel) { ZoomStep(delta, wheel); };
  bar_->WhenActualSize = [this] { ZoomActualSize(); };
  bar_->WhenSelect = [this](const std::string& pid, const QImage& picture, int angle) {
    OnSelect(pid, picture, angle);
  };
  bar_->WhenDownloadPhoto = [this](CachedPhoto photo) { SavePhoto(std::move(photo)); };
  bar_->WhenDownloadAlbum = [this] { DownloadAlbum(); };
  photos_->SignalAlbumLoaded.connect(this, &ImageViewCtrl::OnPhotosLoaded);
  images_->SignalLoaded.connect(this, &ImageViewCtrl::OnBigImageLoaded);
  // The keys go to the viewer, whatever was clicked.
  for (int i = 0; i < ImageViewBar::kButtonCount; ++i) {
    bar_->button(i)->setFocusPolicy(Qt::NoFocus);
  }

  // The suffix picks the translated close button, for example "image_close1_tw" for ZH-TW. Any
  // other language leaves both pictures null: no button is painted, CloseButtonRect is empty and
  // contains no point, and Escape remains as a way to close.
  const char* suffix = language == "EN-US"   ? "_en"
                       : language == "ZH-CN" ? ""
                       : language == "ZH-TW" ? "_tw"
                                             : nullptr;
  if (suffix != nullptr) {
    close_image_ = ButtonPicture(std::string("image_close1") + suffix);
    close_hover_image_ = ButtonPicture(std::string("image_close2") + suffix);
  }
  bottom_strip = kBand;

  // A value of 1 moves back and 0 moves forward, the same values that the Left and Right keys pass
  // to the bar.
  for (auto [arrow, key, back] :
       {std::tuple{previous_, "image_left", 1}, std::tuple{next_, "image_right", 0}}) {
    skin::ApplySkin<ctrls::Button>(arrow, key);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setCursor(Qt::PointingHandCursor);
    arrow->WhenAction = [this, back = back] { bar_->Move(back); };
    arrow->hide();
  }

  // The label and links are children of this panel and die with it. message_, retry_ and cancel_
  // are plain pointers, so code that may run after the anchor is gone has to test panel_ first.
  auto* panel = new ctrls::StaticRect(this);
  const ui::SpotImage& frame = jwbase::GetSkinImage("planeframe");
  if (!frame.image.isNull()) {
    panel->SetBackground(ui::Look(frame));
  } else {
    panel->SetColor(QColor(0, 0, 0, 180));
  }
  message_ = new QLabel(Tr("Loading large image..."), panel);
  QPalette white = message_->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  message_->setPalette(white);
  auto* retry = new ctrls::LinkCtrl<ctrls::StaticText>(Tr("Click refresh"), panel);
  auto* cancel = new ctrls::LinkCtrl<ctrls::StaticText>(Tr("Cancel"), panel);
  for (auto* link : {retry, cancel}) {
    skin::ApplySkin<ctrls::StaticText>(link, "retry_url");
    link->adjustSize();
    link->hide();
  }
  retry->WhenClick = [this] { Retry(); };
  cancel->WhenClick = [this] { CancelLoading(); };
  retry_ = retry;
  cancel_ = cancel;
  panel->hide();
  panel_ = panel;
}

void ImageViewCtrl::PlaceNear(QWidget* anchor) {
  anchor_ = anchor;
  // Qt hides a widget when its parent changes, hence the show() below. From here the anchor owns
  // the panel, and if the anchor is destroyed the QPointer becomes null.
  panel_->setParent(anchor);
  ui::Pos(*panel_).SizePos();
  panel_->show();
  panel_->raise();
  LayoutMessage(false, false);
}

// The ids are kept so that Retry can send the same query again. An earlier request is dropped
// before the new one starts, so its answer can't arrive in between.
void ImageViewCtrl::LoadAlbum(const std::string& aid, const std::string& pid) {
  aid_ = aid;
  pid_ = pid;
  query_.reset();
  auto query = jwbase::PhotoDownloader::AlbumQuery(aid);
  if (!query) {
    return;  // not an album id: nothing is sent, and the loading text stays
  }
  query_ =
      StartAlbumQuery(*query, [this](const std::string& response) { OnAlbumQueryDone(response); });
}

void ImageViewCtrl::OnAlbumQueryDone(const std::string& response) {
  query_.reset();  // the request lets its owner free it in its completion
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(response), &error);
  // On unreadable JSON, a document that isn't an object, or an error reported by the service, the
  // album is not loaded and the panel keeps its present text.
  if (error.error != QJsonParseError::NoError || !document.isObject() ||
      client_->CheckApiError(response)) {
    return;
  }
  for (const auto& element : document.object().value(QLatin1String("data")).toArray()) {
    const QJsonObject item = element.toObject();
    if (Text(item, "pid") != pid_) {
      continue;
    }
    photos_->LoadAlbum(aid_);
    // Takes the first non-empty address, from the largest size to the smallest. With an empty
    // "src_big" and a filled "src", best_source_ becomes "src"; if all three are empty it stays
    // empty, and ShowFirst then relies on the photo list alone.
    for (const char* source : {"src_big", "src", "src_small"}) {
      best_source_ = Text(item, source);
      if (!best_source_.empty()) {
        break;
      }
    }
  }
}

void ImageViewCtrl::OnPhotosLoaded() {
  const auto& photos = photos_->GetPhotoList().GetPhotos();
  qInfo().noquote() << "OnPhotosLoaded photo count:" << photos.size();
  // Without a requested photo the viewer opens on the first of the list.
  if (pid_.empty() && !photos.empty()) {
    pid_ = photos.front()->GetPid();
  }
  bar_->SelectByPid(pid_);
  // The delay lets the caller finish first. OnAlbumQueryDone sets best_source_ after it has asked
  // for the album, so ShowFirst must not run inside that call.
  ui::SetTimeCallback(
      this, 10, [this] { ShowFirst(); }, kShowTimer);
}

void ImageViewCtrl::ShowFirst() {
  const auto& photos = photos_->GetPhotoList().GetPhotos();
  // A live anchor also means a live panel, its child, so message_ can be used here. Without an
  // anchor the window opens even when there is nothing to show.
  if (best_source_.empty() && photos.empty() && anchor_) {
    // Nothing to show: the message stays on the story's picture, where the user looks, and the
    // full-screen window does not open over it.
    message_->setText(QStringLiteral("图片地址无效!"));
    LayoutMessage(true, true);
    return;
  }
  ShowViewer();
  CachedPhoto photo;
  // With an address from the query, the photo that SelectByPid made current is opened; otherwise
  // it is the first photo of the list.
  if (!best_source_.empty()) {
    if (bar_->GetCurrent(photo)) {
      OnSelect(photo->GetPid(), photo->GetImage(), photo->angle());
    }
  } else if (!photos.empty()) {
    photo = photos.front();
    OnSelect(photo->GetPid(), photo->GetImage(), photo->angle());
  }
}

// On a 1920 by 1080 work area the band starts at 990, so the bar gets y = 990 + 7 = 997 and a
// height of 83. The arrows sit at y = 990 / 2 = 495, the right one at x = 1920 - 5 - 72 = 1843.
void ImageViewCtrl::ShowViewer() {
  const QRect work = WorkArea(this);
  setGeometry(work);
  const int w = work.width();
  const int h = work.height();
  SetMarkerTitle();
  bar_->gap = 5;
  bar_->setGeometry(0, h - kBand + kBarInset, w, kBand - kBarInset);
  bar_->show();
  bar_->Arrange();
  previous_->setGeometry(5, (h - kBand) / 2, kArrowSize, kArrowSize);
  next_->setGeometry(w - 5 - kArrowSize, (h - kBand) / 2, kArrowSize, kArrowSize);
  previous_->hide();
  next_->hide();
  if (panel_ && anchor_) {
    panel_->hide();  // the viewer takes over from the loading text
  }
  show();
  raise();
  activateWindow();
  setFocus(Qt::OtherFocusReason);
  ShowCurrent();
  jwbase::StatTiming().MarkMulti(kStatKey, this);
}

void ImageViewCtrl::SetMarkerTitle() {
  setWindowTitle(QLatin1String(kChannelName));
  // One channel serves the viewer for its whole life; a further call just sets the title again. If
  // no channel can be made, the viewer works but can't be asked to close from outside.
  if (channel_) {
    return;
  }
  channel_ = platform::MessageChannel::Create();
  if (!channel_) {
    return;
  }
  auto* notifier = new QSocketNotifier(channel_->fd(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    channel_->Dispatch([this](const platform::ChannelMessage& message) -> uint32_t {
      if (message.message == kCloseMessage) {
        hide();  // the newer viewer of this user takes the screen; the manager frees this one
      }
      return 0;
    });
  });
  (void)platform::PublishChannel(*channel_, kChannelName);
}

// Looks the viewer up by its published name rather than by pointer. Finding none is normal and
// does nothing.
void ImageViewCtrl::CloseExistingViewer() {
  if (const auto window = platform::FindPublishedChannel(kChannelName)) {
    (void)platform::PostChannelMessage(*window, kCloseMessage, 0, 0);
  }
}

// An arrow comes back only while the other one is visible, so moving with the keys while both are
// hidden doesn't bring them up. With two photos and the right arrow showing, a step from index 0
// to 1 first shows the left arrow and then hides the right one.
void ImageViewCtrl::UpdateArrows() {
  const auto& photos = photos_->GetPhotoList().GetPhotos();
  const int index = bar_->current_index();
  if (index == 0) {
    previous_->hide();
  } else if (next_->isVisible()) {
    previous_->show();
  }
  if (index + 1 >= static_cast<int>(photos.size())) {
    next_->hide();
  } else if (previous_->isVisible()) {
    next_->show();
  }
}

// The picture passed in is not used; the image loader is asked for the big one. If it isn't there
// yet, an empty picture with the photo's aspect is set, the busy sign runs and downloads are off
// until OnBigImageLoaded. pid_ is set before anything is requested, so arrivals are compared with
// the new choice.
void ImageViewCtrl::OnSelect(const std::string& pid, const QImage& /*picture*/, int angle) {
  UpdateArrows();
  pid_ = pid;
  QImage picture;
  QSize delivered;
  CachedPhoto current;
  const bool listed = bar_->GetCurrent(current);
  if (!images_->GetImage(pid, picture, delivered)) {
    if (listed) {
      delivered = current->GetAspect();
      SetCaption(QString::fromStdString(current->GetCaption()));
    }
    picture = QImage();
    busy().show();
    busy().Start();
    bar_->EnableDownloads(false);
  }
  // The size as delivered, turned with the picture: a reduced picture zooms as if whole.
  SetPicture(picture, delivered);
  // The angle is applied after SetPicture, since it belongs to the new picture. Multiples of 3600
  // need no turn.
  if (angle % 3600 != 0) {
    Rotate(angle);
  }
  std::vector<CachedPhoto> around = bar_->GetNeighbours();
  // Arrivals come back through OnBigImageLoaded, which compares them with pid_, so a neighbour's
  // picture doesn't replace the one on screen.
  images_->Load(around);
  SetZoom(kFitMargin, 0);
}

// QImage copies that share their data have the same cacheKey, so this recognises the skin's
// picture without comparing pixels. Null images have equal keys as well: if the skin has no
// default picture, an empty one counts as the default.
bool ImageViewCtrl::IsDefaultPicture(const QImage& picture) const {
  return picture.cacheKey() == jwbase::GetSkinImage("imageview_default").image.cacheKey();
}

void ImageViewCtrl::OnBigImageLoaded(const std::string& pid, const QImage& /*loaded*/) {
  if (IsDefaultPicture(picture())) {
    bar_->EnableDownloads(false);
  }
  // From here on the local variable hides the base's picture(), which is why the check of the
  // displayed picture stands above it.
  QImage picture;
  QSize delivered;
  if (pid != pid_ || !images_->GetImage(pid, picture, delivered)) {
    return;
  }
  busy().Stop();
  busy().hide();
  bar_->EnableDownloads(!IsDefaultPicture(picture));
  CachedPhoto current;
  const int angle = bar_->GetCurrent(current) ? current->angle() : 0;
  SetPicture(picture, delivered);
  if (angle % 3600 != 0) {
    Rotate(angle);
  }
  FitPicture();
  MakeThumbnail();
}

void ImageViewCtrl::ShowCurrent() {
  if (!picture().isNull()) {
    bar_->EnableDownloads(!IsDefaultPicture(picture()));
    SetPictureSize(picture().width(), picture().height());
  }
  FitPicture();
  MakeThumbnail();
}

// The flag is used up by the first call, whether or not a picture has arrived. ShowViewer reaches
// this through ShowCurrent, so later calls, such as for a picture that finishes loading, fit at
// once.
void ImageViewCtrl::FitPicture() {
  if (fitted_once_) {
    SetZoom(kFitMargin, 0);
    return;
  }
  fitted_once_ = true;
  // The first picture of a viewer grows into place.
  ui::SetTimeCallback(
      this, 20, [this] { SetZoom(kFitMargin, 4); }, kFitTimer);
}

QRect ImageViewCtrl::CloseButtonRect() const {
  return QRect(width() - close_image_.width(), 0, close_image_.width(), close_image_.height());
}

void ImageViewCtrl::paintEvent(QPaintEvent* event) {
  CachedPhoto current;
  if (bar_->GetCurrent(current)) {
    SetCaption(QString::fromStdString(current->GetCaption()));
  }
  ctrls::ImageView::paintEvent(event);
  // Drawn after the base so that the button lies on top of the picture, and left out while the
  // picture is dragged.
  if (drag_mode() == kNoDrag && !close_image_.isNull()) {
    QPainter painter(this);
    const QImage& image = close_hover_ ? close_hover_image_ : close_image_;
    painter.drawImage(width() - image.width(), 0, image);
  }
}

void ImageViewCtrl::mousePressEvent(QMouseEvent* event) {
  // Presses are ignored from the start of a save until its notice has closed.
  if (saving_ || event->button() != Qt::LeftButton) {
    return;
  }
  setFocus(Qt::MouseFocusReason);
  bar_->hide();
  previous_->hide();
  next_->hide();
  if (CloseButtonRect().contains(event->position().toPoint())) {
    // The press is only remembered here and Close runs on release. The early return keeps the base
    // from starting a drag.
    close_pressed_ = true;
    return;
  }
  ctrls::ImageView::mousePressEvent(event);
  update();
}

void ImageViewCtrl::mouseReleaseEvent(QMouseEvent* event) {
  ctrls::ImageView::mouseReleaseEvent(event);
  if (close_pressed_) {
    close_pressed_ = false;
    Close();
    return;
  }
  bar_->show();
  update();
}

void ImageViewCtrl::mouseMoveEvent(QMouseEvent* event) {
  ctrls::ImageView::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  if (drag_mode() == kNoDrag) {
    // In a window 1920 wide the arrows show for x below 200 or from 1720 on, above the bar's band,
    // and then just where a photo exists in that direction.
    const bool near_side = at.x() < kArrowReach || at.x() >= width() - kArrowReach;
    const bool shown = near_side && at.y() >= 0 && at.y() < height() - kBand;
    const auto& photos = photos_->GetPhotoList().GetPhotos();
    const int index = bar_->current_index();
    previous_->setVisible(shown && index > 0);
    next_->setVisible(shown && index + 1 < static_cast<int>(photos.size()));
  }
  const bool hover = CloseButtonRect().contains(at);
  if (hover != close_hover_) {
    close_hover_ = hover;
    update();
  }
}

void ImageViewCtrl::keyPressEvent(QKeyEvent* event) {
  event->accept();  // every key counts as handled
  if (notice_) {
    notice_->Close();  // any key ends the save notice first
  }
  if (drag_mode() != kNoDrag) {
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      Close();
      break;
    case Qt::Key_Up:
      ZoomStep(120, false);
      break;
    case Qt::Key_Down:
      ZoomStep(-120, false);
      break;
    case Qt::Key_Left:
      bar_->Move(1);
      break;
    case Qt::Key_Right:
      bar_->Move(0);
      break;
    default:
      break;
  }
}

void ImageViewCtrl::closeEvent(QCloseEvent* event) {
  event->ignore();  // the window manager's close shrinks the picture as Escape does
  Close();
}

// Repeated requests during the shrinking are ignored, so the steps run once. The amount is fixed
// here as a quarter of the starting zoom; a quarter of the current zoom at every step would never
// reach zero.
void ImageViewCtrl::Close() {
  if (closing_) {
    return;
  }
  closing_ = true;
  const double amount = zoom() * 0.25;
  // This must come before the close timer is set, as it would cancel that one too.
  ui::KillAllTimeCallbacks(this);  // a zoom step or fit still running
  ui::SetTimeCallback(
      this, kCloseStepMs, [this, amount] { CloseStep(amount, kCloseSteps); }, kCloseTimer);
  if (DownloadProgressWnd* window = DownloadWndManager::Instance().FindWindow(story_)) {
    // Changing a window flag hides the window in Qt, so it has to be shown again.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window->show();
  }
}

// Starting from a zoom of 80 the amount is 20, and the calls with steps 4, 3, 2 and 1 ask for 60,
// 40, 20 and 0. The fifth call, with steps 0, removes the viewer, about 100 ms after Close.
void ImageViewCtrl::CloseStep(double amount, int steps) {
  if (steps > 0) {
    SetZoomValue(zoom() - amount);
    ui::SetTimeCallback(
        this, kCloseStepMs, [this, amount, steps] { CloseStep(amount, steps - 1); }, kCloseTimer);
    return;
  }
  manager_->RemoveViewer(this);
}

// The panel may be a child of the anchor, so hiding the viewer wouldn't hide it. The viewer is
// deleted later through the event loop, so the click handler that led here can still return into
// it.
void ImageViewCtrl::CancelLoading() {
  if (panel_) {
    panel_->hide();
  }
  manager_->RemoveViewer(this);
}

void ImageViewCtrl::Retry() {
  message_->setText(Tr("Loading large image"));
  // LayoutMessage shows links but doesn't hide them, so they are hidden here before the new
  // attempt.
  retry_->hide();
  cancel_->hide();
  LoadAlbum(aid_, pid_);
  LayoutMessage(false, false);
}

// Centres the text, raised by 12 when links go below it. In a panel 300 by 200 with a text 20
// high, y is 90 - 12 = 78 and the links start at 78 + 20 + 3 = 101. With links 60 and 40 wide,
// retry goes to x = (300 - 40 - 60 - 5) / 2 = 97 and cancel to 97 + 60 + 5 = 162.
void ImageViewCtrl::LayoutMessage(bool retry, bool links) {
  if (!panel_) {
    return;
  }
  message_->adjustSize();
  const int w = panel_->width();
  const int h = panel_->height();
  int y = (h - message_->height()) / 2;
  if (retry || links) {
    y -= 12;
  }
  message_->move((w - message_->width()) / 2, y);
  const int links_top = y + message_->height() + 3;
  if (links && retry) {
    const int x0 = (w - cancel_->width() - retry_->width() - 5) / 2;
    retry_->move(x0, links_top);
    cancel_->move(x0 + retry_->width() + 5, links_top);
    retry_->show();
    cancel_->show();
  } else if (links) {
    cancel_->move((w - cancel_->width()) / 2, links_top);
    cancel_->show();
  }
  panel_->update();
}

QString ImageViewCtrl::message_text() const { return message_->text(); }
QWidget* ImageViewCtrl::retry_link() const { return retry_; }
QWidget* ImageViewCtrl::cancel_link() const { return cancel_; }

void ImageViewCtrl::SavePhoto(CachedPhoto photo) {
  // Raised before the user is asked, so that mouse presses are ignored meanwhile. A cancelled save
  // lowers it at once; after a success or a failure it stays up until the notice closes.
  saving_ = true;
  bool ignored = false;
  const ctrls::PictureSaved result = ctrls::SavePictureAs(
      this, picture(), QString::fromStdString(photo->GetBigFileName()), &ignored);
  if (result == ctrls::PictureSaved::kCancelled) {
    saving_ = false;
    return;
  }
  ShowSaveResult(result == ctrls::PictureSaved::kSaved);
}

// The notice is centred on the work area: on 1920 by 1080 at the origin its corner is at (855,
// 510). Its WhenClose is what ends the saving state.
void ImageViewCtrl::ShowSaveResult(bool saved) {
  auto* notice = new ctrls::FadeCtrl(700, 50, 10, 150, this);
  notice->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  notice->setAttribute(Qt::WA_ShowWithoutActivating);
  notice->setAttribute(Qt::WA_TranslucentBackground);
  const QRect work = WorkArea(this);
  notice->setGeometry(work.x() + (work.width() - 210) / 2, work.y() + (work.height() - 60) / 2, 210,
                      60);
  notice->SetImage(jwbase::GetSkinImage(saved ? "image_save_suc" : "image_save_fail").image);
  notice->WhenClose = [this] {
    notice_ = nullptr;
    saving_ = false;
  };
  notice_ = notice;
  notice->Start();
}

void ImageViewCtrl::DownloadAlbum() {
  // A download already running for this story has its window brought up instead of a second
  // download being started.
  if (DownloadWndManager::Instance().Activate(story_, true)) {
    return;
  }
  jwbase::ConfigImpl& config = jwbase::UserConfig();
  const QString folder = AskFolder(this, QStringLiteral("请选择相册保存路径"),
                                   QString::fromStdString(config.GetString(kImageSaveKey)));
  if (folder.isEmpty()) {
    return;
  }
  std::vector<std::string> urls;
  for (const auto& photo : photos_->GetPhotoList().GetPhotos()) {
    urls.push_back(photo->GetBigUrl());
  }
  // The completion may come after this viewer has been freed; the QPointer is null then and
  // nothing is closed.
  const QPointer<ImageViewCtrl> self(this);
  if (DownloadWndManager::Instance().DownloadPhotos(urls, story_, folder.toStdString(), picture(),
                                                    [self] {
                                                      if (self) {
                                                        self->Close();
                                                      }
                                                    })) {
    // The folder is remembered for the next dialog only when DownloadPhotos reports success.
    config.SetValue(kImageSaveKey, folder.toStdString());
  }
}

}  // namespace jwtalk
