/*
 * Joins a QSystemTrayIcon and one reused QMenu to the callers' hooks, and each hook may stay
 * empty. Clicks come in through the activated signal and are sorted by reason, while balloon
 * clicks have a signal of their own. Texts going out are first cut to fixed lengths.
 */
#include "ctrls/tray_icon.h"

#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>

namespace ctrls {

QString CutUtf16(const QString& text, int length) {
  if (text.size() <= length) return text;
  int cut = length;
  // With length 3 and two letters before an emoji, text[2] is the emoji's high half, so cut drops
  // to 2 and the emoji goes as a whole.
  if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
  return text.left(cut);
}

TrayIcon::TrayIcon()
    : icon_(std::make_unique<QSystemTrayIcon>()), menu_(std::make_unique<QMenu>()) {
  connect(icon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
              case QSystemTrayIcon::Trigger:
                // One Trigger stands for the whole click, so both hooks run back to back, down
                // before up.
                if (WhenLeftDown) WhenLeftDown();
                if (WhenLeftUp) WhenLeftUp();
                break;
              case QSystemTrayIcon::DoubleClick:
                if (WhenLeftDouble) WhenLeftDouble();
                break;
              case QSystemTrayIcon::Context:
                // The menu is reused, so old entries must go before WhenBar adds new ones; if it
                // adds none, nothing pops up.
                menu_->clear();
                if (WhenBar) WhenBar(*menu_);
                if (!menu_->isEmpty()) menu_->popup(QCursor::pos());
                break;
              default:
                break;
            }
          });
  connect(icon_.get(), &QSystemTrayIcon::messageClicked, this, [this] {
    if (WhenBalloonClick) WhenBalloonClick();
  });
}

TrayIcon::~TrayIcon() { icon_->hide(); }

bool TrayIcon::Show(bool show) {
  if (show == shown_) return true;
  shown_ = show;
  icon_->setVisible(show);
  return !show || QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetIcon(const QImage& icon) { icon_->setIcon(QIcon(QPixmap::fromImage(icon))); }

void TrayIcon::SetTip(const QString& tip) {
  tip_ = CutUtf16(tip, 60);
  icon_->setToolTip(tip_);
}

TrayIcon::Balloon TrayIcon::MakeBalloon(const QString& title, const QString& text,
                                        int timeout_s) {
  // A time-out of 5 gives 10000 ms and one of 60 gives 30000 ms.
  return {CutUtf16(title, 63), CutUtf16(text, 255), std::clamp(timeout_s, 10, 30) * 1000};
}

void TrayIcon::ShowBalloon(const QString& title, const QString& text, int info_flags,
                           int timeout_s) {
  const Balloon b = MakeBalloon(title, text, timeout_s);
  // The info flags' low bits: 1 information, 2 warning, 3 error.
  const QSystemTrayIcon::MessageIcon kind = (info_flags & 3) == 2   ? QSystemTrayIcon::Warning
                                            : (info_flags & 3) == 3 ? QSystemTrayIcon::Critical
                                            : (info_flags & 3) == 1 ? QSystemTrayIcon::Information
                                                                    : QSystemTrayIcon::NoIcon;
  icon_->showMessage(b.title, b.text, kind, b.timeout_ms);
}

}  // namespace ctrls
