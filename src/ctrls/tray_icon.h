#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace ctrls {

// The system-tray icon. A left click runs WhenLeftDown and WhenLeftUp, a double click
// WhenLeftDouble, the context request shows the menu WhenBar fills, a click on a balloon runs
// WhenBalloonClick. The desktop gives no notice of a balloon being shown, hidden or timing out.
// UI thread.
class TrayIcon : public QObject {
 public:
  TrayIcon();
  ~TrayIcon() override;

  // Answers true when the icon already is as asked, else whether the desktop took the change.
  bool Show(bool show);
  [[nodiscard]] bool IsShown() const { return shown_; }
  void SetIcon(const QImage& icon);
  // Keeps the first 60 characters (never half a surrogate pair).
  void SetTip(const QString& tip);
  [[nodiscard]] QString tip() const { return tip_; }
  // Title cut to 63 characters, text to 255, the time-out clamped to 10..30 seconds.
  void ShowBalloon(const QString& title, const QString& text, int info_flags, int timeout_s);

  std::function<void()> WhenLeftDown, WhenLeftUp, WhenLeftDouble, WhenBalloonClick;
  std::function<void(QMenu& menu)> WhenBar;

  // What ShowBalloon hands to the desktop, for those who check the limits.
  struct Balloon {
    QString title, text;
    int timeout_ms = 0;
  };
  [[nodiscard]] static Balloon MakeBalloon(const QString& title, const QString& text,
                                           int timeout_s);

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
  bool shown_ = false;
  QString tip_;
};

// At most `length` UTF-16 units of `text`, cut before a surrogate pair rather than inside it.
[[nodiscard]] QString CutUtf16(const QString& text, int length);

}  // namespace ctrls
