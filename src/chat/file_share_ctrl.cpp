/*
 * Shows one file transfer as a row in a chat: icon, title, names, and a third line that holds
 * answer links, a progress bar or the result. SetState drives it from offer (1) through transfer
 * (2) to one of the ends 3 to 6, while OnNextFile and OnProgress feed the bar and the texts.
 * Clicks go out through the When callbacks, and the links shown depend on which side the user is
 * on. OnNextFile should announce an item before OnProgress reports its bytes, since the bar is
 * measured against that item.
 */
#include "chat/file_share_ctrl.h"

#include "appdata/app_images.h"
#include "appdata/image_lists.h"
#include "base/file_size.h"
#include "chat/receive_folder.h"
#include "ctrls/look_painter.h"
#include "ctrls/save_file_dialog.h"
#include "platform/file_opener.h"
#include "ui/ui_clock.h"
#include "ui/zoom.h"

#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace jwtalk {
namespace {

// The row's places (the chat window makes the row 350 by 70).
constexpr int kTextLeft = 40;
constexpr int kTextRight = 15;  // zoomed
constexpr int kLineHeight = 16;
constexpr int kSizeTop = 2;
constexpr int kNameTop = 18;
constexpr int kThirdLineTop = 36;
constexpr int kIconSize = 32;
constexpr int kBarSteps = 10000;  // the bar's range before the first item's size is known

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kGiB = 1073741824;
// The divisors turn bytes into bar steps that fit an int: an item of 10 MiB divided by 5120 makes
// 2048 steps.
constexpr uint64_t kDivisorOverMiB = 5120;
constexpr uint64_t kDivisorOverGiB = 5242880;
constexpr uint32_t kSpeedIntervalMs = 1000;

constexpr int kAppImageProgressEdge = 10;  // "PI"

const QColor kDoneColor(0, 128, 0);
const QColor kCancelledColor(127, 78, 25);
const QColor kFailedColor(128, 0, 0);

constexpr int kOneFile = net::FileShareManifest::kOneFile;
constexpr int kSeveralFiles = net::FileShareManifest::kFiles;
constexpr int kSeveralFolders = net::FileShareManifest::kFolders;
constexpr int kFilesAndFolders = net::FileShareManifest::kMixed;

// An item's name without any folder part: what follows the last "/", ":" or "\".
std::string LastPart(const std::string& name) {
  // "a/b:c.txt" becomes "c.txt"; a name that ends in a separator becomes empty.
  const std::size_t cut = name.find_last_of("/:\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string Size(uint64_t bytes) { return jwbase::FormatFileSize(bytes, /*spaced=*/true); }

// Where the next save-as dialog starts: the first one in the receive folder, later ones where
// the last choice was made (the process's folder until then).
bool first_dialog = true;
// Shared by all rows of the process, so a choice made in one row is where the next row's dialog
// starts.
std::string last_dialog_folder;

std::string DialogStart(const std::string& receive_folder) {
  if (first_dialog) {
    return receive_folder;
  }
  return last_dialog_folder.empty() ? QDir::currentPath().toStdString() : last_dialog_folder;
}

}  // namespace

// --- FileShareProgress ---

FileShareProgress::FileShareProgress(QWidget* parent) : QWidget(parent) {}

// Repaints only on a real change.
void FileShareProgress::SetCaption(const std::string& text) {
  if (text != caption_) {
    caption_ = text;
    update();
  }
}

void FileShareProgress::Set(int pos, int total) {
  // The upper bound is kept at 0 or more because std::clamp needs it not to lie below the lower
  // one. A total of 0 or less makes an empty bar.
  pos_ = std::clamp(pos, 0, std::max(total, 0));
  total_ = std::max(total, 0);
  update();
}

void FileShareProgress::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const appdata::ImageItem& edge_item = appdata::ApplicationRes().Item(kAppImageProgressEdge);
  ui::SpotImage edge;
  edge.image = appdata::GetAppImage(kAppImageProgressEdge)
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  edge.hot_spot = edge_item.hot_spot;
  // The second spot is measured from the right and bottom edges, hence the subtraction from the
  // image's size.
  edge.second_spot =
      QPoint(edge_item.width - edge_item.hot_spot.x(), edge_item.height - edge_item.hot_spot.y());
  const ui::Look look(edge);
  ctrls::PaintLookEdge(painter, rect(), look);
  const QRect inner = rect().marginsRemoved(ctrls::LookMargins(look));
  painter.fillRect(inner, palette().color(QPalette::Base));
  // The product is taken in 64 bits because width times position can exceed an int. An inner width
  // of 300 at 2500 of 10000 gives 75 pixels.
  const int done_width =
      total_ > 0 ? static_cast<int>(static_cast<int64_t>(inner.width()) * pos_ / total_) : 0;
  const QRect done(inner.topLeft(), QSize(done_width, inner.height()));
  painter.fillRect(done, palette().color(QPalette::Highlight));
  // The built-in "PI" is a faint round edge: an outline keeps the bar's end visible on paper.
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (caption_.empty()) {
    return;
  }
  const QString text = QString::fromStdString(caption_);
  const QFontMetrics metrics(font());
  // drawText places the baseline, so the ascent is added to the centred top; the text sits 2
  // pixels right of and below the centre.
  const QPoint at(inner.left() + (inner.width() - metrics.horizontalAdvance(text)) / 2 + 2,
                  inner.top() + (inner.height() - metrics.height()) / 2 + 2 + metrics.ascent());
  painter.save();
  // The caption is drawn twice at the same place under clips that do not overlap, so a letter cut
  // by the bar's end shows the highlight's text colour on one side and the normal one on the
  // other.
  painter.setClipRect(done);
  painter.setPen(palette().color(QPalette::HighlightedText));
  painter.drawText(at, text);
  painter.restore();
  // QRect::right() is the last pixel inside, so the rest starts one further. With nothing done
  // that is inner.left(), and the whole caption gets the normal colour.
  painter.setClipRect(
      QRect(done.right() + 1, inner.top(), inner.width() - done_width, inner.height()));
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(at, text);
}

// --- FileShareCtrl ---

FileShareCtrl::FileShareCtrl(UserConfigManager* config, const net::FileShareManifest& manifest,
                             bool user_sends, uint64_t bytes_transferred, QWidget* parent)
    : QWidget(parent),
      config_(config),
      user_sends_(user_sends),
      kind_(manifest.kind()),
      bytes_transferred_(bytes_transferred),
      icon_(this),
      size_label_(this),
      name_label_(this),
      end_label_(this),
      progress_(this),
      accept_(this),
      cancel_(this),
      open_file_(this),
      open_folder_(this),
      decline_(this),
      save_as_(this) {
  // Remembered for the open links; SaveAs replaces it with the folder chosen there.
  receive_folder_ = GetReceiveFolder(config_);
  // Adds up the sizes and joins the bare names with commas, with none after the last.
  for (std::size_t i = 0; i < manifest.items.size(); ++i) {
    total_size_ += manifest.items[i].size;
    file_names_ += LastPart(manifest.items[i].name);
    if (i + 1 < manifest.items.size()) {
      file_names_ += ",";
    }
  }
  if (kind_ == kOneFile) {
    title_ = "发送文件";
  } else {
    // Three items of mixed kind give "发送3个目录及文件".
    const char* noun = kind_ == kFilesAndFolders  ? "目录及文件"
                       : kind_ == kSeveralFolders ? "目录"
                                                  : "文件";
    title_ = "发送" + std::to_string(manifest.items.size()) + "个" + noun;
  }
  UpdateSizeText();
  UpdateNameText();

  QImage icon;
  const appdata::ImageList& images = appdata::FileShareIml();
  if (kind_ == kOneFile) {
    // Needs at least one item in a manifest of the one-file kind.
    icon = GetFileTypeIcon(manifest.items.front().name, kIconSize);
    if (icon.isNull()) {
      icon = images.Get("file");  // the theme knows no icon for the type
    }
  } else if (kind_ == kFilesAndFolders) {
    icon = images.Get("mixfiledir");
  } else if (kind_ == kSeveralFiles) {
    icon = images.Get("file");
  } else {
    icon = images.Get("dir");
  }
  icon_.setPixmap(QPixmap::fromImage(icon));
  icon_.setAlignment(Qt::AlignCenter);

  // Gives a link its look and action and hides it; SetState and EnterTransfer show links when
  // their moment comes.
  const auto make_link = [](LinkLabel& link, std::function<void()> action) {
    QFont font = link.font();
    font.setUnderline(true);
    link.setFont(font);
    link.setCursor(Qt::PointingHandCursor);
    link.WhenClick = std::move(action);
    link.hide();
  };
  make_link(cancel_, [this] { Cancel(); });
  cancel_.setText(QString::fromUtf8("取消"));
  // Only the receiving side gets actions for these links. For the sender they stay hidden for the
  // life of the row, and cancel is the one link in use.
  if (!user_sends_) {
    make_link(accept_, [this] { Answer(true); });
    make_link(decline_, [this] { Answer(false); });
    make_link(save_as_, [this] { SaveAs(); });
    make_link(open_file_, [this] { Open(true); });
    make_link(open_folder_, [this] { Open(false); });
  } else {
    for (LinkLabel* link : {&accept_, &decline_, &save_as_, &open_file_, &open_folder_}) {
      link->hide();
    }
  }
  progress_.hide();
  end_label_.hide();
  setAttribute(Qt::WA_TranslucentBackground);  // the row is transparent over the history
}

FileShareCtrl::~FileShareCtrl() = default;

void FileShareCtrl::ResetDialogFolderForTesting() {
  // Puts back both process-wide dialog variables, so that a test does not depend on the dialogs of
  // an earlier one.
  first_dialog = true;
  last_dialog_folder.clear();
}

FileShareCtrl::LinkLabel& FileShareCtrl::link(Link which) {
  switch (which) {
    case Link::kAccept:
      return accept_;
    case Link::kSaveAs:
      return save_as_;
    case Link::kDecline:
      return decline_;
    case Link::kCancel:
      return cancel_;
    case Link::kOpenFile:
      return open_file_;
    case Link::kOpenFolder:
      break;
  }
  // The open-folder link is returned after the switch, so every path returns a link.
  return open_folder_;
}

void FileShareCtrl::resizeEvent(QResizeEvent* /*event*/) {
  // At a zoom that leaves 15 unchanged, a row 350 wide gives 350 - 40 - 15 = 295. The lower bound
  // of 0 keeps a very narrow row from producing a negative width.
  const int text_width = std::max(0, width() - kTextLeft - ui::Zx(kTextRight));
  icon_.setGeometry(0, 2, kIconSize, kIconSize);
  size_label_.setGeometry(kTextLeft, kSizeTop, text_width, kLineHeight);
  name_label_.setGeometry(kTextLeft, kNameTop, text_width, kLineHeight);
  // The widgets from here on share the third line and overlap; which are visible at a time is up
  // to SetState and EnterTransfer.
  progress_.setGeometry(kTextLeft, kThirdLineTop, text_width, kLineHeight);
  end_label_.setGeometry(0, kThirdLineTop, 120, kLineHeight);
  accept_.setGeometry(0, kThirdLineTop, 30, kLineHeight);
  save_as_.setGeometry(40, kThirdLineTop, 50, kLineHeight);
  decline_.setGeometry(100, kThirdLineTop, 30, kLineHeight);
  cancel_.setGeometry(0, kThirdLineTop, 30, kLineHeight);
  open_file_.setGeometry(0, kThirdLineTop, 50, kLineHeight);
  PlaceLinks();
}

void FileShareCtrl::PlaceLinks() {
  // The open-folder link stands beside the open-file link when that is shown.
  const int left = open_file_.isHidden() ? 70 : 60;
  open_folder_.setGeometry(left, kThirdLineTop, 70, kLineHeight);
}

void FileShareCtrl::UpdateSizeText() {
  std::string text = title_;
  // For one file the title stands alone, as UpdateNameText puts the size behind the name.
  if (kind_ != kOneFile) {
    // Before the first bytes the total is shown, or "大小未知" when the sizes add up to 0. Midway both
    // amounts appear, and once they are equal only the total is left.
    if (bytes_transferred_ == 0) {
      text += total_size_ != 0 ? "（共" + Size(total_size_) + "）" : "大小未知";
    } else if (bytes_transferred_ == total_size_) {
      text += "（共" + Size(total_size_) + "）";
    } else {
      text += "（已传" + Size(bytes_transferred_) + "/" + Size(total_size_) + "）";
    }
  }
  const QString shown = QString::fromStdString(text);
  size_label_.setText(shown);
  size_label_.setToolTip(shown);
}

void FileShareCtrl::SetNameText(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  name_label_.setText(shown);
  name_label_.setToolTip(shown);
}

// One file shows its size behind the name; several show just the joined names.
void FileShareCtrl::UpdateNameText() {
  SetNameText(kind_ == kOneFile ? file_names_ + "（" + Size(total_size_) + "）" : file_names_);
}

void FileShareCtrl::SetFileName(const std::string& name) {
  // Replaces the stored name too, so FilePath leads to the new one.
  file_names_ = LastPart(name);
  UpdateNameText();
}

void FileShareCtrl::HideAnswerLinks() {
  accept_.hide();
  save_as_.hide();
  decline_.hide();
}

// Switches the third line to bar and cancel link. It leaves state_ alone: SetState, Answer and
// SaveAs set it to 2 themselves.
void FileShareCtrl::EnterTransfer() {
  // A provisional range until OnNextFile sets one from the item's size.
  progress_.Set(0, kBarSteps);
  progress_.show();
  HideAnswerLinks();
  cancel_.show();
}

// The ends are 3 completed, 4 cancelled by the user, 5 cancelled by the other side and 6 failed.
// Any other number leaves the label untouched.
void FileShareCtrl::SetEndText(int state) {
  QColor color;
  std::string text;
  switch (state) {
    case 3:
      color = kDoneColor;
      // A single received file gets no text, since the open-file link takes that place on the
      // line.
      text = user_sends_ ? "发送完成" : (kind_ == kOneFile ? "" : "接收完成");
      break;
    case 4:
      color = kCancelledColor;
      text = "已被您取消";
      break;
    case 5:
      color = kCancelledColor;
      text = "已被对方取消";
      break;
    case 6:
      color = kFailedColor;
      text = user_sends_ ? "发送失败" : "接收失败";
      break;
    default:
      return;
  }
  QPalette palette = end_label_.palette();
  palette.setColor(QPalette::WindowText, color);
  end_label_.setPalette(palette);
  // A style sheet of the window's would win over the palette; the label's own wins over both.
  end_label_.setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
  end_label_.setText(QString::fromStdString(text));
}

void FileShareCtrl::SetState(int state) {
  // State 2 arriving after 3 is dropped, as is a repeated 1, while a jump from 1 to 4 is allowed.
  // Answer and SaveAs set state 2 early, so a later SetState(2) does not reset the bar.
  if (state <= state_ || state_ >= 3) {
    return;  // a row only moves forward, and ends once
  }
  if (state == 1) {
    if (user_sends_) {
      cancel_.show();
    } else {
      accept_.setText(QString::fromUtf8("接受"));
      save_as_.setText(QString::fromUtf8("另存为"));
      decline_.setText(QString::fromUtf8("拒绝"));
      accept_.show();
      save_as_.show();
      decline_.show();
    }
  } else if (state == 2) {
    EnterTransfer();
  } else if (state >= 3 && state <= 6) {
    // Everything that belongs to an offer or a running transfer is hidden before the result
    // appears.
    cancel_.hide();
    SetEndText(state);
    HideAnswerLinks();
    progress_.hide();
    end_label_.show();
    // Only a completed receipt offers links to open something; the file link is limited to a
    // single file.
    if (!user_sends_ && state == 3) {
      if (kind_ == kOneFile) {
        open_file_.setText(QString::fromUtf8("打开文件"));
        open_file_.show();
      }
      open_folder_.setText(QString::fromUtf8("打开文件夹"));
      open_folder_.show();
      // The folder link's place depends on whether the file link is shown, which has just been
      // decided.
      PlaceLinks();
    }
    // OnNextFile overwrote the name line with the current item, so success puts the full list
    // back; the other ends show a count and the bytes transferred.
    if (kind_ != kOneFile) {
      if (state == 3) {
        SetNameText(file_names_);
      } else {
        SetNameText("已完成" + std::to_string(files_started_) + "文件（" +
                    Size(bytes_transferred_) + "）");
      }
    }
  } else {
    // An unknown number returns before state_ is stored, so it cannot block later states.
    return;
  }
  state_ = state;
}

// Takes the running total over all items, not the bytes of the current one.
void FileShareCtrl::OnProgress(uint64_t bytes_done) {
  const uint32_t now = ui::TickCount();
  if (last_tick_ == 0) {
    // 0 in last_tick_ means that no measurement has begun, so a clock reading of exactly 0 is
    // stored as 1.
    last_tick_ = now == 0 ? 1 : now;
    last_bytes_ = bytes_done;
    return;  // nothing to measure a speed over yet
  }
  // Unsigned subtraction gives the right interval even when the tick counter wraps between two
  // reports.
  const uint32_t elapsed = now - last_tick_;
  // Reports within a second of the last measurement change nothing, so speed, bar and texts are
  // refreshed together at a readable pace.
  if (elapsed <= kSpeedIntervalMs) {
    return;
  }
  // Bytes per millisecond equal thousands of bytes per second: 2048000 bytes in 2000 ms show as
  // 1024.0KB. A total that fell back counts as speed 0 instead of wrapping to a huge number.
  const uint64_t speed = bytes_done > last_bytes_ ? (bytes_done - last_bytes_) / elapsed : 0;
  last_tick_ = now == 0 ? 1 : now;
  last_bytes_ = bytes_done;
  bytes_transferred_ = bytes_done;

  // The current item's share of the total, held between 0 and its size. With a base of 3000, 4500
  // bytes done and an item of 1000, the 1500 are cut to 1000, so the remaining size below cannot
  // wrap.
  const uint64_t item_done =
      std::min(bytes_done > item_base_ ? bytes_done - item_base_ : 0, current_item_size_);
  char caption[160];
  std::snprintf(caption, sizeof caption, "%0.1fKB/秒（剩余%s）", static_cast<double>(speed),
                Size(current_item_size_ - item_done).c_str());
  // An empty item leaves the bar as OnNextFile set it.
  if (current_item_size_ != 0) {
    progress_.Set(static_cast<int>(item_done / divisor_),
                  static_cast<int>(current_item_size_ / divisor_));
  }
  progress_.SetCaption(caption);
  UpdateSizeText();
}

void FileShareCtrl::OnNextFile(const std::string& name, uint64_t size) {
  // The previous item's size moves the base to where the new item begins: after items of 300 and
  // 500 bytes, the third call adds the 500.
  item_base_ += last_item_size_;
  last_item_size_ = size;
  ++files_started_;
  current_item_size_ = size;
  if (kind_ != kOneFile) {
    SetNameText("第" + std::to_string(files_started_) + "个：" + name + "（" + Size(size) + "）");
  }
  if (size > kGiB) {
    // The divisor only grows during a row's life. It is used again in OnProgress, so position and
    // range stay in the same unit.
    divisor_ = std::max(divisor_, kDivisorOverGiB);
  } else if (size > kMiB) {
    divisor_ = std::max(divisor_, kDivisorOverMiB);
  }
  progress_.Set(0, static_cast<int>(size / divisor_));
}

void FileShareCtrl::Answer(bool accept) {
  if (!accept) {
    if (WhenAnswer) {
      WhenAnswer(false, std::string());
    }
    // A refusal ends the row at once as cancelled by the user, without waiting for the session.
    SetState(4);
    return;
  }
  if (WhenAnswer) {
    WhenAnswer(true, GetReceiveFolder(config_));
  }
  // The callback may already have moved the row on through SetState; then the transfer view is not
  // set up a second time.
  if (state_ <= 1) {
    EnterTransfer();
    state_ = 2;
  }
}

void FileShareCtrl::SaveAs() {
  const std::string start = DialogStart(GetReceiveFolder(config_));
  // The dialogs run their own event loop, during which the row can be deleted. No member may be
  // touched after a dialog returns until alive has been tested.
  QPointer<FileShareCtrl> alive(this);
  std::string folder;
  std::string name;
  if (kind_ == kOneFile) {
    const std::string proposed = (std::filesystem::path(start) / file_names_).string();
    // AskSaveFile and AskFolder, when set, stand in for the real dialogs. An empty answer means no
    // choice, and the offer stays open.
    const std::string chosen =
        AskSaveFile ? AskSaveFile(this, proposed)
                    : ctrls::AskSaveFile(this, QString(), QString::fromStdString(start),
                                         QString::fromStdString(file_names_),
                                         QStringLiteral("All Files(*.*) (*)"), QString())
                          .toStdString();
    if (!alive || chosen.empty()) {
      return;
    }
    const std::filesystem::path path(chosen);
    // "/data/in/a.txt" splits into the folder "/data/in" and the name "a.txt"; storing the name
    // keeps the open links pointing at the file as saved.
    folder = path.parent_path().string();
    name = path.filename().string();
    file_names_ = name;
    UpdateNameText();
  } else {
    folder = AskFolder ? AskFolder(this, start)
                       : QFileDialog::getExistingDirectory(
                             this, QString(), QString::fromStdString(start),
                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog)
                             .toStdString();
    first_dialog = false;  // a folder dialog ends the first one, chosen or not
    if (!alive || folder.empty()) {
      return;
    }
  }
  // Reached only after a choice, so a cancelled save-as dialog for one file still leaves the next
  // dialog starting in the receive folder.
  first_dialog = false;
  last_dialog_folder = folder;
  receive_folder_ = folder;
  if (WhenSaveAs) {
    // The name is empty when there are several items; they keep their own names in the folder.
    WhenSaveAs(name, folder);
  }
  // Choosing a place also accepts the offer, so the row enters the transfer as it does in Answer.
  if (state_ < 2) {
    EnterTransfer();
    state_ = 2;
  }
}

void FileShareCtrl::Cancel() {
  if (WhenCancel) {
    WhenCancel();  // the row changes when the session's state comes back
  }
}

std::string FileShareCtrl::FilePath() const {
  // Makes sense for a single file only, because file_names_ is otherwise a comma-separated list.
  return (std::filesystem::path(receive_folder_) / file_names_).string();
}

void FileShareCtrl::Open(bool file) {
  if (file) {
    (void)platform::OpenLocalFile(FilePath());
  } else if (kind_ == kOneFile) {
    platform::ShowFileInFolder(FilePath());
  } else {
    (void)platform::OpenLocalFolder(receive_folder_);
  }
}

}  // namespace jwtalk
