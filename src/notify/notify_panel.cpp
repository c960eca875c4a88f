/*
 * Rows of the notification list that stay cheap until seen: a constructor only sets the size,
 * prepares the QTF string and applies the skin. The first show, or an earlier call to text(), runs
 * Build, which makes the text control, has the row place it and then adds what else the row has. A
 * press on a notification's text travels through WhenAction and OnTextClick to the row's
 * WhenClick. Date rows and the placeholder set no action, so presses on them do nothing.
 */
#include "notify/notify_panel.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/async_image.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"

#include <QMouseEvent>
#include <QString>

#include <cstdio>

namespace jwtalk {
namespace {

constexpr char kRowSkin[] = "notifypanel_layer";
constexpr char kRaw = '\1';  // QTF's raw-text delimiter: the title needs no escaping inside

std::string TitleQtf(const std::string& title, const std::string& time) {
  return std::string("[G [+68 [@(69.69.69 ") + kRaw + title + kRaw + "]]" +
         "[G [+68 [@(180.180.180 " + kRaw + time + kRaw + "]]]";
}

// Fills the first two "%d" of `format` with `first` and `second`.
std::string FormatTwoNumbers(std::string format, int first, int second) {
  // Each number takes the first "%d" still left, so the order is fixed and a translation with
  // fewer marks just drops the rest: "%d/%d" with 3 and 7 becomes "3/7".
  for (const int value : {first, second}) {
    const size_t at = format.find("%d");
    if (at == std::string::npos) {
      break;
    }
    format.replace(at, 2, std::to_string(value));
  }
  return format;
}

}  // namespace

NotifyRichText::NotifyRichText(QWidget* parent) : ui::RichTextView(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
}

void NotifyRichText::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  event->accept();
  if (WhenAction) {
    WhenAction();
  }
}

std::optional<std::tm> ToLocalTime(int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) {
    return std::nullopt;
  }
  return local;
}

std::string ShortNotificationTime(const std::tm& local) {
  char text[16];
  std::snprintf(text, sizeof text, " %.2d:%.2d", local.tm_hour, local.tm_min);
  return text;
}

// The dots come on top of the limit: with 40 units a title of 41 becomes 40 units plus "...", or
// 39 plus "..." if the 40th is the first half of a surrogate pair.
std::string CutNotificationTitle(const std::string& title, int units) {
  const QString text = QString::fromStdString(title);
  if (text.size() <= units) {
    return title;
  }
  qsizetype keep = units;
  if (keep > 0 && text.at(keep - 1).isHighSurrogate()) {
    --keep;  // a character is kept whole or not at all
  }
  return text.left(keep).toStdString() + "...";
}

bool IsPictureAddress(const std::string& address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

NotifyRichText& LazyRow::text() {
  Build();
  return *text_;
}

void LazyRow::showEvent(QShowEvent* event) {
  Build();
  QWidget::showEvent(event);
}

// text_ doubles as the mark that the row is built. Since PlaceText and BuildMore are virtual, this
// must not run from a LazyRow constructor, and qtf_ must be set before it: the string is read
// once.
void LazyRow::Build() {
  if (text_ != nullptr) {
    return;
  }
  text_ = new NotifyRichText(this);
  PlaceText(*text_);
  text_->SetQtf(qtf_);
  // A child added to a widget that is already visible stays hidden until it is shown explicitly.
  text_->show();
  BuildMore();
}

NotifyPanel::NotifyPanel(const NotificationItem& item, QWidget* parent)
    : LazyRow(parent), item_(item) {
  resize(kStdSize);
  const std::optional<std::tm> local = ToLocalTime(item_.updated);
  qtf_ = TitleQtf(CutNotificationTitle(item_.title, kTitleUnits),
                  local ? ShortNotificationTime(*local) : std::string());
  skin::ApplySkin<QWidget>(this, kRowSkin);
}

NotifyPanel::NotifyPanel(QWidget* parent) : LazyRow(parent), placeholder_(true) {
  resize(kStdSize);
  qtf_ = std::string("[G [+68 [@(69.69.69 ") + kRaw + appdata::Translate("No notification") + kRaw +
         "]]]";
  skin::ApplySkin<QWidget>(this, kRowSkin);
}

NotifyPanel::~NotifyPanel() = default;

void NotifyPanel::PlaceText(NotifyRichText& text) {
  ui::Pos(text).HSizePosZ(50, 10).TopPosZ(10, 50);
  if (!placeholder_) {
    text.viewport()->setCursor(Qt::PointingHandCursor);
    text.WhenAction = [this] { OnTextClick(); };
  }
}

void NotifyPanel::BuildMore() {
  if (placeholder_) {
    return;
  }
  head_ = new ctrls::AsyncImageCtrl(this);
  ui::Pos(*head_).LeftPosZ(10, 30).TopPosZ(10, 30);
  head_->SetMode(ctrls::AsyncImageCtrl::kHeadMode);
  // Pictures keep their own scheme: a secure address is never fetched in the clear.
  if (IsPictureAddress(item_.picture)) {
    head_->SetSource(item_.picture);
  }
  head_->show();
}

void NotifyPanel::OnTextClick() {
  if (WhenClick) {
    WhenClick(item_.object_id, item_.link);
  }
}

NotifyDatePanel::NotifyDatePanel(int64_t time, QWidget* parent) : LazyRow(parent), time_(time) {
  resize(kStdSize);
  if (const std::optional<std::tm> local = ToLocalTime(time_)) {
    // tm_mon counts from 0, so March 7 (tm_mon 2) gives 3 and 7. A time that cannot be converted
    // leaves qtf_ empty, and the row then shows no text.
    qtf_ = std::string("[G [B [+68 [@(56.89.156 ") + kRaw +
           FormatTwoNumbers(appdata::Translate(" Notifications received in %d/%d"),
                            local->tm_mon + 1, local->tm_mday) +
           kRaw + "]]";
  }
  skin::ApplySkin<QWidget>(this, kRowSkin);
}

void NotifyDatePanel::PlaceText(NotifyRichText& text) {
  ui::Pos(text).HSizePosZ(10, 0).VSizePosZ(4, 0);
}

}  // namespace jwtalk
