/*
 * Builds a modal prompt from optional texts, pictures and buttons, runs it in a local event loop
 * and turns the way it ended into an int. The Show functions choose the stock arguments and end in
 * BuildPromptDlg, which lays the window out by hand from the font height and the shared
 * PromptSettings. A button, key or close box leads to Finish, which stores the answer and quits
 * the loop. While the loop runs, the owner, its window or the prompt itself can be deleted, so
 * what follows the loop checks for that before it uses them. PromptOwner links a window to its
 * running prompt.
 */
#include "ctrls/prompt.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "ctrls/nc_window.h"
#include "ctrls/option.h"
#include "ctrls/skin_binder.h"
#include "ctrls/web_browser.h"
#include "ctrls/window_placement.h"
#include "skin/data_loader.h"
#include "skin/framework_styles.h"
#include "ui/qtf.h"
#include "ui/rich_text_view.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace ctrls {
namespace {

// One record for the process, which BuildPromptDlg reads for each prompt. The button sizes are
// scaled through Zx and Zy; the offsets, the gap and the width limits are used as they are.
struct PromptSettings {
  int button_layout = 1;
  int x_offset = 0;
  int bottom_offset = 1;
  int gap = -1;
  int button_width = 72;
  int button_height = 20;
  int min_width = 0;
  int max_width = 580;
  QColor text_color = Qt::black;
  // 1 focuses the first button and 2 the second, if that button exists; other values leave the
  // focus on the last button present.
  int default_choice = 0;  // 0: automatic
  bool no_returns_2 = false;
};

PromptSettings& Settings() {
  static PromptSettings settings;
  return settings;
}

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// The prompt window: its buttons and its close box end the call with their result. It lives on
// the heap as a child of the owner's window, so that the owner's end takes it along.
class PromptDlgWnd__ : public AnimateNcWindow {
 public:
  explicit PromptDlgWnd__(QWidget* owner) : AnimateNcWindow(owner) {
    // The call still reads the tick box after the loop has ended, so closing must not delete the
    // window; PromptWindowHolder does that when the call returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
  }

  // Only reports the answer; the window stays until the call that runs the loop returns. Before
  // WhenFinish is set, this does nothing.
  void Finish(int result) {
    if (WhenFinish) WhenFinish(result);
  }

  std::function<void(int result)> WhenFinish;  // set by the call that runs the prompt
  std::array<Button*, 3> buttons{};
  Button* enter_button = nullptr;
  Button* escape_button = nullptr;
  int close_result = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();  // the run ends, the call destroys the window
    Finish(close_result);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && enter_button != nullptr) {
      enter_button->click();
      return;
    }
    if (key == Qt::Key_Escape && escape_button != nullptr) {
      escape_button->click();
      return;
    }
    // A letter works as the access key of a button without Alt.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
      // For "&Yes", the Y key gives 'y', which matches the letter after the '&' without regard to
      // case. The first button with that letter wins.
      const QChar letter(QLatin1Char(static_cast<char>('a' + (key - Qt::Key_A))));
      for (Button* button : buttons) {
        if (button == nullptr) continue;
        const QString text = button->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at >= 0 && at + 1 < text.size() && text[at + 1].toLower() == letter) {
          button->click();
          return;
        }
      }
    }
    AnimateNcWindow::keyPressEvent(event);
  }
};

// Deletes the prompt window when the call returns, unless the owner's window took it first.
class PromptWindowHolder {
 public:
  explicit PromptWindowHolder(PromptDlgWnd__* window) : window_(window) {}
  // The QPointer is null when the owner's window has already deleted the prompt, and deleting null
  // does nothing.
  ~PromptWindowHolder() { delete window_.data(); }
  PromptWindowHolder(const PromptWindowHolder&) = delete;
  PromptWindowHolder& operator=(const PromptWindowHolder&) = delete;

  [[nodiscard]] PromptDlgWnd__* get() const { return window_.data(); }

 private:
  QPointer<PromptDlgWnd__> window_;
};

}  // namespace

// An owner that dies during a prompt marks it superseded here, so the waiting call returns 0
// without using the owner again.
PromptOwner::~PromptOwner() { ClosePrompt(); }

void PromptOwner::ClosePrompt() {
  if (superseded_ != nullptr) {
    *superseded_ = true;
    superseded_ = nullptr;
  }
  // The member is emptied before the callback runs, so a nested ClosePrompt finds nothing left to
  // close.
  if (std::function<void()> close = std::exchange(close_, nullptr)) {
    close();
  }
}

// superseded_ points at a local of the BuildPromptDlg call, so that call must come here before it
// returns normally, or a later ClosePrompt would write to a dead stack frame.
void PromptOwner::Reset() {
  close_ = nullptr;
  superseded_ = nullptr;
}

void PromptOwner::RegisterPrompt(std::function<void()> close, bool* superseded) {
  close_ = std::move(close);
  superseded_ = superseded;
}

void SetPromptDefaults(int button_layout, int x_offset, int bottom_offset, int button_width,
                       int button_height, int gap) {
  PromptSettings& s = Settings();
  s.button_layout = button_layout;
  s.x_offset = x_offset;
  s.bottom_offset = bottom_offset;
  s.button_width = button_width;
  s.button_height = button_height;
  s.gap = gap;
}

QImage& PromptDefaultImageA() {
  static QImage image;
  return image;
}
QImage& PromptDefaultImageB() {
  static QImage image;
  return image;
}

const QImage& PromptInfoIcon() { return jwbase::GetSkinImage("image_information").image; }
const QImage& PromptQuestionIcon() { return jwbase::GetSkinImage("image_question").image; }

QString PromptDefaultTitle() { return QStringLiteral("Zarn"); }

int BuildPromptDlg(QWidget* owner_ctrl, const std::optional<std::string>& remember_key,
                   std::function<void(const QString&)> link, const QString& title,
                   const QImage& icon_image, const QString& text, bool default_keys,
                   const std::optional<QString>& button1, const std::optional<QString>& button2,
                   const std::optional<QString>& button3, int width, const QImage& picture1,
                   const QImage& picture2, const QImage& picture3,
                   const std::optional<QString>& option_label) {
  const PromptSettings& s = Settings();
  QWidget* owner = owner_ctrl != nullptr ? owner_ctrl->window() : nullptr;
  const QFont font = skin::StandardFont();
  const int e = QFontMetrics(font).height();
  // With a font height of 16, the margin m is 12, as the division drops the fraction. The lengths
  // below are built from e and m.
  const int m = 8 * e / 10;

  const PromptWindowHolder holder(new PromptDlgWnd__(owner));
  PromptDlgWnd__& dlg = *holder.get();  // only until the run: the owner may take it
  BindWindowSkin(dlg, "window_prompt");
  dlg.setFont(font);
  auto* body = new ui::RichTextView(&dlg);
  body->setObjectName(QStringLiteral("prompt_body"));
  body->setFrameShape(QFrame::NoFrame);
  body->viewport()->setAutoFillBackground(false);
  body->setAutoFillBackground(false);
  body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  body->WhenLink = [link](const std::string& target) {
    if (link) link(QString::fromStdString(target));
  };
  const QColor ink = s.text_color;
  // The colour comes first, so that codes inside the text can still change it. The arg calls bind
  // to the prefix alone, so a "%1" in the text is left as it is.
  const QString qtf = QStringLiteral("[G1+78A;@(%1.%2.%3) ")
                          .arg(ink.red())
                          .arg(ink.green())
                          .arg(ink.blue()) +
                      text;
  (void)body->SetQtf(qtf.toStdString());

  QLabel* icon = nullptr;
  if (!icon_image.isNull()) {
    icon = new QLabel(&dlg);
    icon->setObjectName(QStringLiteral("prompt_icon"));
    icon->setPixmap(QPixmap::fromImage(icon_image));
    icon->resize(icon_image.size());
  }
  const int icon_w = icon != nullptr ? icon_image.width() : 0;
  const int icon_h = icon != nullptr ? icon_image.height() : 0;

  const std::optional<QString>* texts[] = {&button1, &button2, &button3};
  const QImage* pictures[] = {&picture1, &picture2, &picture3};
  int count = 0;
  // The buttons share one width: the scaled setting, or the widest label plus 2 * e if that is
  // more. The '&' is left out of the measure because it marks the access key and takes no room.
  int n = ui::Zx(s.button_width);
  const int h = ui::Zy(s.button_height);
  for (int i = 0; i < 3; ++i) {
    if (!texts[i]->has_value()) continue;
    auto* button = new AnimatePicButton(&dlg);
    button->setObjectName(QStringLiteral("prompt_button%1").arg(i + 1));
    ApplyButtonSkin(*button, "prompt_button");
    button->setText(**texts[i]);
    button->setFont(font);
    if (!pictures[i]->isNull()) button->SetImage(*pictures[i]);
    QString plain = **texts[i];
    plain.remove(QLatin1Char('&'));
    n = std::max(n, QFontMetrics(font).horizontalAdvance(plain) + 2 * e);
    // Stored by position, not by count, so that the results further down still fit their buttons
    // when an earlier one is left out.
    dlg.buttons[i] = button;
    ++count;
  }
  Option* option = nullptr;
  if (remember_key) {
    option = new Option(&dlg);
    option->setObjectName(QStringLiteral("prompt_option"));
    BindOptionSkin(*option, "Option");
    option->setText(option_label ? *option_label : Tr("Don't ask me again"));
    option->setFont(font);
  }

  // Width: the given one, or the text's own; room for the button row; at most the maximum.
  const int scroll_w = dlg.QWidget::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The text's own width: its longest line laid out without wrapping, measured on a copy (the
  // view keeps its own document at the view's width).
  const std::unique_ptr<QTextDocument> unwrapped(body->document()->clone());
  unwrapped->setTextWidth(-1);
  const int natural = static_cast<int>(std::ceil(unwrapped->idealWidth()));
  // Example with e 16, a scroll bar of 17, no icon and text 200 wide: 200 + 32 = 232. Two buttons
  // of 72 need 144 + 48 = 192, so 232 stays. The text gets 232 - 32 = 200, the view 200 + 16 + 17
  // = 233, and the window ends at 232 + 33 = 265. A given width is not enlarged for the icon,
  // which then takes its room from the text.
  int dlg_w = width > 0 ? width : (natural > 0 ? natural : 350) + 2 * e;
  if (width <= 0 && icon != nullptr) dlg_w += e + icon_w;
  dlg_w = std::max(dlg_w, n * count + e * (count + 1));
  // The scroll bar and one e are held back here because they are added again below: with a maximum
  // of 580 the limit is 547, and 547 + 33 is 580.
  dlg_w = std::min(dlg_w, s.max_width - scroll_w - e);
  const int text_w = dlg_w - 2 * e - (icon != nullptr ? e + icon_w : 0);
  // Text taller than 400 pixels scrolls inside the view instead of making the window taller.
  const int body_h = std::min(body->GetHeight(text_w), 400);
  const int body_w = text_w + e + scroll_w;
  dlg_w += e + scroll_w;

  const int content_h = std::max(body_h, icon_h);
  const int dlg_h = content_h + 48 * e / 10 + 30;
  dlg_w = std::max(dlg_w, s.min_width);

  const int band_top = m + 30;
  if (icon != nullptr) icon->move(m, band_top);
  // Centres the text beside the icon when the icon is the taller of the two. With taller text the
  // offset is 0, and the icon stays at the top.
  body->setGeometry(2 * m + icon_w, band_top + (content_h - body_h) / 2, body_w, body_h);

  const int gap = s.gap < 0 ? e / 2 : s.gap;
  const int row_w = n * count + gap * std::max(count - 1, 0);
  if (s.button_layout == 1 && option != nullptr) {
    // The tick box covers 5 to 165 on the same line as the buttons. Two buttons of 72 with a gap
    // of 8 make a row of 152, so the window needs 170 + 152 + 10 = 332, and the row then starts at
    // 332 - 10 - 152 = 170, clear of the box before x_offset is added.
    dlg_w = std::max(dlg_w, 170 + row_w + 10);
  }
  int x = s.button_layout == 1 ? dlg_w - 10 - row_w : (dlg_w - row_w) / 2;
  // The space under the buttons: with m at 12 and an offset of 1 it is 12 - 1 - 5 = 6 pixels, so a
  // larger bottom_offset moves the row down.
  const int button_bottom = m - s.bottom_offset - 5;
  for (Button* button : dlg.buttons) {
    if (button == nullptr) continue;
    button->setGeometry(x + s.x_offset, dlg_h - button_bottom - h, n, h);
    x += n + gap;
  }
  if (option != nullptr) {
    option->setGeometry(5, dlg_h - (m - 5) - h, 160, h);
  }
  dlg.resize(dlg_w, dlg_h);

  // Results, keys and focus.
  dlg.close_result = count == 3 ? -1 : 0;
  const int results[] = {1, s.no_returns_2 ? 2 : 0, -1};
  for (int i = 0; i < 3; ++i) {
    if (Button* button = dlg.buttons[i]) {
      const int result = results[i];
      button->WhenAction = [&dlg, result] { dlg.Finish(result); };
    }
  }
  Button* last = dlg.buttons[2] != nullptr ? dlg.buttons[2]
                 : dlg.buttons[1] != nullptr ? dlg.buttons[1]
                                             : dlg.buttons[0];
  // With a single button both keys press it, so Escape on an OK prompt answers 1. Without
  // default_keys, Return and Escape go on to the base window.
  if (default_keys) {
    dlg.enter_button = dlg.buttons[0];
    dlg.escape_button = last;
  }
  QWidget* focus = last != nullptr ? static_cast<QWidget*>(last) : &dlg;
  if (s.default_choice == 1 && dlg.buttons[0] != nullptr) focus = dlg.buttons[0];
  if (s.default_choice == 2 && dlg.buttons[1] != nullptr) focus = dlg.buttons[1];
  for (Button* button : dlg.buttons) {
    if (button != nullptr) button->setFocusPolicy(Qt::StrongFocus);
  }
  focus->setFocus();
  PlaceOverOwner(dlg, owner);

  dlg.SetTitle(title);
  dlg.setWindowTitle(title);

  QEventLoop loop;
  int result = 0;
  // The callback refers to locals of this call, which is enough because the window is destroyed
  // before the call hands control back to its caller.
  dlg.WhenFinish = [&loop, &result](int answer) {
    result = answer;
    loop.quit();
  };
  // The owner's end ends the run: its window takes the prompt along, or the control goes alone.
  QObject::connect(&dlg, &QObject::destroyed, &loop, &QEventLoop::quit);
  const QPointer<QWidget> owner_ctrl_alive(owner_ctrl);
  if (owner_ctrl != nullptr) {
    QObject::connect(owner_ctrl, &QObject::destroyed, &loop, &QEventLoop::quit);
  }

  // The cast is tried on the top-level window, not on the control that was passed. If that window
  // is not a PromptOwner, nothing is registered and a ticked box stores nothing.
  PromptOwner* prompt_owner = dynamic_cast<PromptOwner*>(owner);
  bool superseded = false;
  if (prompt_owner != nullptr) {
    // Must come before RegisterPrompt, which overwrites the pointers to the earlier prompt. That
    // prompt's call sits further down the stack and returns only after this loop has ended.
    prompt_owner->ClosePrompt();
    prompt_owner->RegisterPrompt(
        [window = QPointer<PromptDlgWnd__>(&dlg)] {
          if (window) window->Finish(0);
        },
        &superseded);
  }
  const QPointer<QWidget> owner_alive(owner);
  // Set before show, since a change of modality has no effect on a visible window.
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.show();
  dlg.raise();
  dlg.activateWindow();
  loop.exec();
  // Tested first: the owner may be gone, or may already hold the registration of a newer prompt,
  // which a Reset from here would wipe out.
  if (superseded) {
    return 0;
  }
  const bool owner_gone =
      holder.get() == nullptr || (owner_ctrl != nullptr && owner_ctrl_alive.isNull());
  // prompt_owner is a plain pointer into the owner window, so owner_alive has to vouch for it. The
  // answer is stored whichever way the prompt ended, the close box included.
  if (prompt_owner != nullptr && owner_alive) {
    if (!owner_gone && option != nullptr && option->isChecked()) {
      jwbase::AppConfig().SetValue(*remember_key, result);
    }
    prompt_owner->Reset();
  }
  return owner_gone ? 0 : result;
}

int ShowPrompt(QWidget* owner, const QString& title, const QImage& icon, const QString& text,
               bool default_keys, const std::optional<QString>& button1,
               const std::optional<QString>& button2, const std::optional<QString>& button3,
               int width) {
  return BuildPromptDlg(owner, std::nullopt, [](const QString& url) { LaunchWebBrowser(url); },
                        title, icon, text, default_keys, button1, button2, button3, width,
                        QImage(), QImage(), QImage(), std::nullopt);
}

int ShowPromptOK(QWidget* owner, const QString& text) {
  QApplication::beep();
  return ShowPrompt(owner, PromptDefaultTitle(), PromptInfoIcon(), text, true, Tr("OK"),
                    std::nullopt, std::nullopt);
}

namespace {

// Return and Escape get no button here, but the letters after '&' in the translated labels still
// work.
int YesNo(QWidget* owner, const std::optional<std::string>& remember_key, const QString& text) {
  return BuildPromptDlg(owner, remember_key, [](const QString& url) { LaunchWebBrowser(url); },
                        PromptDefaultTitle(), PromptQuestionIcon(), text, false, Tr("&Yes"),
                        Tr("&No"), std::nullopt, 0, PromptDefaultImageB(), PromptDefaultImageA(),
                        QImage(), std::nullopt);
}

}  // namespace

// The settings outlive the call, so the focus choice is put back afterwards. With no_returns_2,
// Yes answers 1, No 2 and the close box 0, which lets a caller tell a refusal from a dismissal.
int ShowPromptYesNo(QWidget* owner, const QString& text, int default_choice, bool no_returns_2) {
  QApplication::beep();
  PromptSettings& s = Settings();
  const int saved_choice = s.default_choice;
  if (default_choice >= 0) s.default_choice = default_choice;
  s.no_returns_2 = no_returns_2;
  const int result = YesNo(owner, std::nullopt, text);
  s.default_choice = saved_choice;
  s.no_returns_2 = false;
  return result;
}

// The key is only written, not looked up: a caller that wants to skip the question reads the
// stored answer before calling.
int ShowPromptYesNoRemember(QWidget* owner, const std::string& remember_key,
                            const QString& text) {
  QApplication::beep();
  return YesNo(owner, remember_key, text);
}

int ShowPromptButtons(QWidget* owner, const QString& title, const std::string& remember_key,
                      const QString& option_label, const QString& button1,
                      const QString& button2, const QString& text) {
  QApplication::beep();
  return BuildPromptDlg(owner, remember_key, [](const QString& url) { LaunchWebBrowser(url); },
                        title, PromptQuestionIcon(), text, false, button1, button2,
                        std::nullopt, 0, PromptDefaultImageB(), PromptDefaultImageA(), QImage(),
                        option_label);
}

// Encoding keeps characters of a name or message from being taken as QTF codes.
int ShowPromptOKText(QWidget* owner, const QString& plain) {
  return ShowPromptOK(owner, QString::fromStdString(ui::QtfEncode(plain.toStdString())));
}

int ShowPromptYesNoText(QWidget* owner, const QString& plain, int default_choice,
                        bool no_returns_2) {
  return ShowPromptYesNo(owner, QString::fromStdString(ui::QtfEncode(plain.toStdString())),
                         default_choice, no_returns_2);
}

}  // namespace ctrls
