/*
 * Builds the window at fixed pixel positions and keeps OK in line with what is entered. The
 * controls hold the only copy of the values, and the accessors read them back on each call. A
 * change of the timed option goes through OnTimedOption, which switches the dependent controls and
 * ends in UpdateOk; an edit of either number goes straight to UpdateOk.
 */
#include "mainwnd/set_time_window.h"

#include "skin/bind/skin_items.h"

#include <QIntValidator>

#include <algorithm>
#include <tuple>

namespace jwtalk {

namespace {

// An empty field counts as 0; anything else must be a whole number within [0, top].
std::optional<int> FieldValue(const QLineEdit& field, int top) {
  const QString text = field.text().trimmed();
  if (text.isEmpty()) {
    return 0;
  }
  bool ok = false;
  const int value = text.toInt(&ok);
  // A number too large for an int already fails in toInt. With top 59, " 7 " gives 7, while "60"
  // and "-1" give nothing.
  if (!ok || value < 0 || value > top) {
    return std::nullopt;
  }
  return value;
}

void Place(QWidget& child, QWidget* parent, int x, int y, int width, int height) {
  child.setParent(parent);
  child.setGeometry(x, y, width, height);
}

}  // namespace

SetTimeWindow::SetTimeWindow(QWidget* parent) {
  if (parent != nullptr) {
    // A plain setParent would turn the window into a child drawn inside its parent; Qt::Window
    // keeps it top-level.
    setParent(parent, windowFlags() | Qt::Window);
  }
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("定时运行"));
  SetTitle(windowTitle());
  Place(caption_, this, 14, 40, 145, 20);
  caption_.setText(QStringLiteral("指定多长时间后运行此应用"));
  QPalette red = caption_.palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  caption_.setPalette(red);
  Place(hours_, this, 14, 60, 48, 20);
  // The validator filters typing only, as setText bypasses it, so hours() checks the range again.
  // The field does not own a validator it is given; being its parent is what deletes it.
  hours_.setValidator(new QIntValidator(0, kMaxHours, &hours_));
  Place(hours_label_, this, 67, 64, 11, 11);
  hours_label_.setText(QStringLiteral("时"));
  Place(minutes_, this, 94, 60, 48, 20);
  minutes_.setValidator(new QIntValidator(0, 59, &minutes_));
  Place(minutes_label_, this, 147, 64, 11, 11);
  minutes_label_.setText(QStringLiteral("分"));
  for (ctrls::StaticText* label : {&hours_label_, &minutes_label_}) {
    QPalette black = label->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(black);
  }
  Place(timed_, this, 199, 42, 43, 15);
  timed_.setText(QStringLiteral("定时"));
  Place(repeat_, this, 17, 94, 43, 15);
  repeat_.setText(QStringLiteral("重复"));
  // The buttons end where their 41 pixels would, and grow to the left for a wider text.
  for (auto [button, text, top] :
       {std::tuple{&ok_, "OK", 65}, std::tuple{&cancel_, "Cancel", 90}}) {
    button->setText(QString::fromLatin1(text));
    const int width = std::max(41, button->fontMetrics().horizontalAdvance(button->text()) + 10);
    // A text 21 pixels wide needs 31, so the button stays at 41 and starts at 200; one 50 wide
    // makes it 60 and starts at 181. Both end at 241.
    Place(*button, this, 241 - width, top, width, 20);
  }
  resize(kWidth, kHeight);

  skin::SetSkin<ctrls::AnimateNcWindow>(this, "settime_window");
  skin::ApplySkin<ctrls::Option>(&timed_, "settime_yesnooption");
  skin::ApplySkin<ctrls::Option>(&repeat_, "settime_repeatoption");
  skin::ApplySkin<ctrls::Button>(&ok_, "reply_button");
  skin::ApplySkin<ctrls::Button>(&cancel_, "reply_button");

  QObject::connect(&timed_, &QAbstractButton::toggled, this, [this] { OnTimedOption(); });
  for (QLineEdit* field : {&hours_, &minutes_}) {
    QObject::connect(field, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  }
  // WhenOk is looked up at the click, so it may be set after construction. OK does not close the
  // window itself; that is left to the callback.
  ok_.WhenAction = [this] {
    if (WhenOk) {
      WhenOk();
    }
  };
  cancel_.WhenAction = [this] { close(); };
  // No signal has fired yet, so the first enabled states are set by hand.
  OnTimedOption();
}

void SetTimeWindow::SetTimedOption(bool on) {
  timed_.SetData(on ? 1 : 0);
  // Called directly, so the controls follow whether or not SetData emits toggled; running it twice
  // gives the same state.
  OnTimedOption();
}

// The values are not clamped: 600 hours are shown as given, and OK is then disabled while the
// timed option is ticked. The change of text reaches UpdateOk through textChanged.
void SetTimeWindow::SetValues(int hours, int minutes, bool repeat) {
  hours_.setText(QString::number(hours));
  minutes_.setText(QString::number(minutes));
  repeat_.SetData(repeat ? 1 : 0);
}

bool SetTimeWindow::timed() const { return timed_.GetData().toInt() != 0; }
bool SetTimeWindow::repeat() const { return repeat_.GetData().toInt() != 0; }
std::optional<int> SetTimeWindow::hours() const { return FieldValue(hours_, kMaxHours); }
std::optional<int> SetTimeWindow::minutes() const { return FieldValue(minutes_, 59); }

void SetTimeWindow::OnTimedOption() {
  const bool on = timed();
  repeat_.setEnabled(on);
  hours_.setEnabled(on);
  minutes_.setEnabled(on);
  UpdateOk();
}

// Tests whether each number is present, not whether it is nonzero: with the option ticked, an
// empty hours field and "0" minutes leave OK enabled, while "75" minutes disable it.
void SetTimeWindow::UpdateOk() {
  // Unticked, the numbers do not matter: OK cancels the timed start.
  ok_.setEnabled(!timed() || (hours() && minutes()));
}

}  // namespace jwtalk
