/*
 * Shows one album download from start to end as a small state machine. The constructor builds the
 * controls and lays them out for kDownloading, AttachDownloader connects the downloader's reports,
 * and these go through OnListReady or OnPhotoDone into the counters, the bar and state_.
 * UpdateView then places and shows the controls that belong to the new state. Stop is the common
 * way out for the buttons and for closing: it cancels a running download, or else closes the
 * window and posts WhenClosed so that the owner can free it.
 */
#include "photo/download_progress_wnd.h"

#include "appdata/translation_catalogue.h"
#include "base/photo_downloader.h"
#include "ctrls/anim_ctrls.h"
#include "ctrls/caption_title.h"
#include "ctrls/key_ctrl.h"
#include "ctrls/prompt.h"
#include "ctrls/static_rect.h"
#include "ctrls/text_labels.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "social/qtf_escape.h"
#include "ui/ctrl_pos.h"
#include "ui/qtf.h"
#include "ui/rich_text_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <vector>

namespace jwtalk {
namespace {

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

QImage SkinImage(const char* key) { return jwbase::GetSkinImage(key).image; }

// A rich-text view that shows QTF and lets the window under it take the mouse.
ui::RichTextView* MakeTextView(QWidget* parent) {
  auto* view = new ui::RichTextView(parent);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  view->setFocusPolicy(Qt::NoFocus);  // no text caret in a text that only shows
  view->setFrameShape(QFrame::NoFrame);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->viewport()->setAutoFillBackground(false);
  view->setStyleSheet(QStringLiteral("background: transparent"));
  return view;
}

}  // namespace

// Scales only when the longer side exceeds 140, in integer arithmetic that rounds down: 280 by 210
// gives 140 by 210 * 140 / 280 = 105, and 100 by 200 gives 70 by 140. A square takes the second
// branch. The 0 by 0 size of a null image comes back unchanged.
QSize CoverSize(const QSize& size) {
  const int w = size.width();
  const int h = size.height();
  constexpr int side = DownloadProgressWnd::kCoverSide;
  if (w > h && w > side) {
    return {side, h * side / w};
  }
  if (w <= h && h > side) {
    return {w * side / h, side};
  }
  return size;
}

// cover_ is built as a child of cover_frame_, so the frame must stay declared before it in the
// class: members are initialised in declaration order, not in the order of this list. The controls
// belong to their Qt parents, and the raw pointers own nothing.
DownloadProgressWnd::DownloadProgressWnd(int total, const std::string& album_name,
                                         std::filesystem::path folder, const QImage& cover)
    : total_(total),
      folder_(std::move(folder)),
      title_(new ctrls::ShadowText(this)),
      status_(new QLabel(this)),
      failure_(MakeTextView(this)),
      album_name_(MakeTextView(this)),
      saved_text_(new QLabel(this)),
      failed_text_(new QLabel(this)),
      summary_(new QLabel(this)),
      saved_icon_(new ctrls::ImageCtrl(this)),
      failed_icon_(new ctrls::ImageCtrl(this)),
      stop_(new ctrls::Button(this)),
      open_(new ctrls::Button(this)),
      ok_(new ctrls::Button(this)),
      progress_(new ctrls::ProgressCtrl(this)),
      cover_frame_(new ctrls::StaticRect(this)),
      cover_(new ctrls::ZoomImageCtrl(cover_frame_)),
      title_icon_(new ctrls::ImageCtrl(this)) {
  open_folder = [](const std::filesystem::path& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  };
  ctrls::SetCaptionTitle(*static_cast<ctrls::ShadowText*>(title_), Tr("Download album"),
                         {.pixel_size = 13, .glow = QColor(0, 0, 0, 160)});
  ui::Pos(*title_).LeftPos(12 + 16, 150).TopPos(6, 20);
  ui::Pos(*title_icon_).LeftPos(8, 16).TopPos(6, 16);
  title_icon_->SetImage(SkinImage("download_icon_new"));

  // The name is encoded so that characters with a meaning in QTF show as plain text.
  album_name_->SetQtf("[+78 " + ui::QtfEncode(album_name) + "]");
  ui::Pos(*album_name_).RightPos(14, 236).TopPos(68, 54);

  stop_->setText(Tr("Stop download"));
  open_->setText(Tr("Open folder"));
  ok_->setText(Tr("OK"));
  for (ctrls::Button* button : {stop_, open_, ok_}) {
    skin::ApplySkin<ctrls::Button>(button, "reply_button");
  }
  // The texts keep the places the window gives them; they take the room to their right, so
  // that the longer English texts are not cut off.
  QFont small = status_->font();
  small.setPixelSize(12);
  for (QLabel* label : {saved_text_, failed_text_, summary_}) {
    label->setFont(small);
  }
  small.setBold(true);
  status_->setFont(small);
  saved_icon_->SetImage(SkinImage("download_img_ok"));
  failed_icon_->SetImage(SkinImage("download_img_fail"));

  const QSize shown = CoverSize(cover.size());
  cover_->SetImage(cover);
  ui::Pos(*cover_).HCenterPos(shown.width(), 0).VCenterPos(shown.height(), 0);
  const ui::SpotImage& frame = jwbase::GetSkinImage("download_album_frame");
  if (!frame.image.isNull()) {
    cover_frame_->SetBackground(ui::Look(frame));
  }

  open_->WhenAction = [this] { OpenFolder(); };
  stop_->WhenAction = [this] { Stop(true); };
  ok_->WhenAction = [this] { Stop(true); };
  WhenClose = [this] { Stop(true); };

  if (total_ > 0) {
    progress_total_ = total_;
  }
  skin::ApplySkin<ctrls::ProgressCtrl>(progress_, "update_progress");
  // While the number of photos is unknown, progress_total_ is 0 and the bar gets position 0 of 1,
  // which is empty. OnListReady sets the real total later.
  progress_->Set(progress_position_, std::max(progress_total_, 1));

  setWindowIcon(QPixmap::fromImage(SkinImage("download_icon_new")));
  setWindowTitle(Tr("Facebook Album download"));
  SetTitle(QString());  // the title text above stands in the caption
  skin::SetSkin<ctrls::NcWindow>(this, "album_download_wnd");
  resize(kWidth, kHeight);
  // Centres the window in the screen's free area: with 1920 by 1040 at the origin, x is (1920 -
  // 430) / 2 = 745 and y is (1040 - 239) / 2 = 400.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry();
    move(work.x() + (work.width() - kWidth) / 2, work.y() + (work.height() - kHeight) / 2);
  }
  UpdateCounts();
  UpdateView();
}

// Defaulted here because deleting the downloader through its unique_ptr needs the complete type,
// which the header only forward-declares.
DownloadProgressWnd::~DownloadProgressWnd() = default;

// Call this before the downloader is started, so that its first report already finds a handler.
// The handlers can hold a plain `this` because the window owns the downloader.
void DownloadProgressWnd::AttachDownloader(std::unique_ptr<jwbase::PhotoDownloader> downloader) {
  downloader_ = std::move(downloader);
  downloader_->WhenPhotoDone = [this](bool ok) { OnPhotoDone(ok); };
  // A count below 1 is passed on as error 1, so an empty album ends in kFailed.
  downloader_->WhenCount = [this](int count) { OnListReady(count < 1 ? 1 : 0, count); };
}

// An error and an empty list both lead to kFailed. Otherwise the count replaces the total given to
// the constructor, which may have been 0, and the bar starts again from 0.
void DownloadProgressWnd::OnListReady(int error, int count) {
  if (error != 0 || count < 1) {
    state_ = kFailed;
  } else {
    total_ = count;
    progress_position_ = 0;
    progress_total_ = count;
    progress_->Set(0, count);
    state_ = kDownloading;
  }
  UpdateView();
}

void DownloadProgressWnd::OnPhotoDone(bool saved) {
  ++(saved ? saved_ : failed_);
  // The position stops at the total, so the bar cannot run past its end, and it stays put while
  // the total is still 0.
  if (progress_position_ < progress_total_) {
    progress_->Set(++progress_position_, progress_total_);
  }
  UpdateCounts();
  const int count = downloader_ ? downloader_->photo_count() : total_;
  // Failed photos count towards the end as well: of 20 photos, 18 saved and 2 failed make a
  // finished download. The state check keeps a late report from turning a stopped window into a
  // finished one.
  if (count == saved_ + failed_ && state_ == kDownloading) {
    state_ = kFinished;
    UpdateView();
    QApplication::alert(this);
  }
}

// Only a running download is stopped; in the other states the same call closes the window. After
// stopping, the window therefore stays open with its summary until the next "OK" or close.
void DownloadProgressWnd::Stop(bool ask) {
  if (state_ != kDownloading) {
    CloseNow();
    return;
  }
  if (ask) {
    // The window may be freed, or the download may end, while the question is open. `self` is
    // tested before state_ is read, since a freed window has no state to read.
    const QPointer<DownloadProgressWnd> self(this);
    const int yes = ctrls::ShowPromptYesNoText(this, Tr("Album is being downloaded, abort?"));
    if (yes != 1 || !self || state_ != kDownloading) {
      return;
    }
  }
  // Set before the cancel, so that a photo reported from then on no longer passes the finish check
  // in OnPhotoDone.
  state_ = kStopped;
  if (downloader_) {
    downloader_->Cancel();  // the running request goes with the queued ones
  }
  UpdateView();
}

void DownloadProgressWnd::CloseNow() {
  // Has to be set before close(), which calls closeEvent directly; without it closeEvent would go
  // back into Stop.
  closing_ = true;
  close();
  const QPointer<DownloadProgressWnd> self(this);
  // Runs from the event loop, after the present handler has returned. The guarded pointer covers
  // the case that the owner frees the window before then.
  QTimer::singleShot(0, [self] {
    if (self && self->WhenClosed) {
      self->WhenClosed(self);  // frees this window: not from inside its own handler
    }
  });
}

void DownloadProgressWnd::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  event->ignore();  // the window manager's close asks as the close box does
  Stop(true);
}

void DownloadProgressWnd::OpenFolder() {
  if (WhenOpenFolder) {
    WhenOpenFolder();
  }
  if (open_folder) {
    open_folder(folder_);
  }
}

// The summary label serves two purposes. While downloading it shows progress, so 2 saved and 1
// failed of 20 read "3/20", and it is hidden while the total is 0. In the end states UpdateView
// writes the closing summary into it, which is why this method leaves it alone then.
void DownloadProgressWnd::UpdateCounts() {
  saved_text_->setText(Tr("Succeed") + QString::number(saved_));
  failed_text_->setText(Tr("Fail") + QString::number(failed_));
  if (state_ == kDownloading) {
    summary_->setText(QStringLiteral("%1/%2").arg(saved_ + failed_).arg(total_));
    summary_->setVisible(total_ > 0);
    ui::Pos(*summary_).LeftPos(179, 56).TopPos(168, 14);
  }
}

void DownloadProgressWnd::UpdateView() {
  // The downloader's own counts replace the ones kept by OnPhotoDone, so the summary is built from
  // its figures.
  if (downloader_) {
    saved_ = downloader_->ok_count();
    failed_ = downloader_->failed_count();
  }
  const int listed = downloader_ ? downloader_->photo_count() : total_;
  const auto show = [](std::vector<QWidget*> widgets, bool shown) {
    for (QWidget* widget : widgets) {
      widget->setVisible(shown);
    }
  };
  switch (state_) {
    case kDownloading:
      // The frame is placed only here. The constructor runs this case first, and the other states
      // keep the position.
      ui::Pos(*cover_frame_).LeftPos(17, 152).TopPos(42, 139);
      status_->setText(Tr("Downloading:"));
      ui::Pos(*status_).HSizePos(179, 14).TopPos(42, 14);
      ui::Pos(*progress_).LeftPos(179, 220).TopPos(134, 16);
      ui::Pos(*saved_icon_).LeftPos(264, 13).TopPos(168, 12);
      ui::Pos(*saved_text_).LeftPos(279, 59).TopPos(168, 16);
      ui::Pos(*failed_icon_).LeftPos(340, 13).TopPos(168, 12);
      ui::Pos(*failed_text_).HSizePos(356, 10).TopPos(168, 16);
      ui::Pos(*stop_).RightPos(17, 100).BottomPos(8, 24);
      show({status_, progress_, saved_icon_, saved_text_, failed_icon_, failed_text_, stop_}, true);
      show({open_, ok_, failure_}, false);
      UpdateCounts();
      break;
    case kFailed:
      // The name moves up from 68 to 42, so that it ends at 42 + 54 = 96, just above the failure
      // text at 100.
      ui::Pos(*album_name_).RightPos(14, 236).TopPos(42, 54);
      failure_->SetQtf(
          appdata::Translate("[+78 Download failed, please check your network "
                             "connection, and make sure the album has not been "
                             "deleted]"));
      // Down to the button: the English text takes five lines.
      ui::Pos(*failure_).RightPos(14, 238).TopPos(100, 100);
      ui::Pos(*ok_).RightPos(17, 80).BottomPos(8, 24);
      show({failure_, ok_}, true);
      show({status_, progress_, stop_, saved_text_, failed_text_, saved_icon_, failed_icon_,
            summary_, open_},
           false);
      break;
    case kFinished:
    case kStopped: {
      const bool finished = state_ == kFinished;
      // As the finished summary always was: the status texts are not translated.
      status_->setText(finished ? QStringLiteral("Downloaded:")
                                : QStringLiteral("Download is terminated:"));
      ui::Pos(*status_).HSizePos(179, 14).TopPos(42, 14);
      summary_->setText(Tr(finished ? "Total " : "Total") + QString::number(listed) + Tr(",") +
                        Tr(finished ? "Downloaded " : "Downloaded") + QString::number(saved_));
      ui::Pos(*summary_).HSizePos(179, 14).TopPos(134, 14);
      ui::Pos(*ok_).RightPos(17, 80).BottomPos(8, 24);
      // "OK" takes the right edge up to 17 + 80 = 97, so 103 leaves a gap of 6 between the two
      // buttons.
      ui::Pos(*open_).RightPos(103, 80).BottomPos(8, 24);
      show({summary_, ok_, open_, status_}, true);
      show({progress_, stop_, saved_text_, failed_text_, saved_icon_, failed_icon_, failure_},
           false);
      break;
    }
  }
}

// isHidden() tells whether the label itself was hidden, so the text can also be read before the
// window is shown.
QString DownloadProgressWnd::status_text() const {
  return status_->isHidden() ? QString() : status_->text();
}

QString DownloadProgressWnd::summary_text() const {
  return summary_->isHidden() ? QString() : summary_->text();
}

QString DownloadProgressWnd::counts_text() const {
  return saved_text_->text() + QStringLiteral(" | ") + failed_text_->text();
}

QRect DownloadProgressWnd::cover_rect() const { return cover_->geometry(); }

// Compares translated texts, so the key must be the one the button was labelled with. An unknown
// key gives null, while a button hidden in the present state is still found.
QWidget* DownloadProgressWnd::button(const char* key) const {
  const QString text = Tr(key);
  for (ctrls::Button* button : {stop_, open_, ok_}) {
    if (button->text() == text) {
      return button;
    }
  }
  return nullptr;
}

}  // namespace jwtalk
