#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace ctrls {

// A window that owns prompts: at most one prompt of its own is open at a time, and a second
// one closes the first (whose call then answers 0). UI thread.
class PromptOwner {
 public:
  PromptOwner() = default;
  virtual ~PromptOwner();
  PromptOwner(const PromptOwner&) = delete;
  PromptOwner& operator=(const PromptOwner&) = delete;

  // Closes the prompt open for this owner; its call answers 0.
  void ClosePrompt();
  // Forgets the open prompt without closing it.
  void Reset();

  // The prompt's side: `close` ends the prompt now open for this owner, which sets `*superseded`
  // when it is closed that way.
  void RegisterPrompt(std::function<void()> close, bool* superseded);

 private:
  std::function<void()> close_;
  bool* superseded_ = nullptr;
};

// The process-wide prompt layout, set once at start-up. layout 0 centres the button row, 1
// aligns it right; gap < 0 is half the standard font height.
void SetPromptDefaults(int button_layout, int x_offset, int bottom_offset, int button_width,
                       int button_height, int gap);

// The two stock button pictures (empty unless a skin sets them).
QImage& PromptDefaultImageA();
QImage& PromptDefaultImageB();
// The prompt icons from the skin ("image_information", "image_question"), read once.
[[nodiscard]] const QImage& PromptInfoIcon();
[[nodiscard]] const QImage& PromptQuestionIcon();

// Builds, runs and destroys a prompt; answers button 1: 1, button 2: 0 (2 while No answers 2),
// button 3: -1; the close box -1 with three buttons, else 0; a superseded prompt 0, and 0 when
// `owner` or its window is deleted while the prompt is open (the prompt closes with it: a
// caller that may be that owner checks that it still exists before it goes on). `text` is
// QTF (QtfEncode outside text, or use the *Text entries). A missing button text leaves the
// button out; width 0 sizes the dialog to its text; with a remember key a "Don't ask me again"
// box is shown (label: `option_label`, or the translated stock text), and a ticked box stores
// the answer under the key, for a PromptOwner owner only.
int BuildPromptDlg(QWidget* owner, const std::optional<std::string>& remember_key,
                   std::function<void(const QString& url)> link, const QString& title,
                   const QImage& icon, const QString& text, bool default_keys,
                   const std::optional<QString>& button1, const std::optional<QString>& button2,
                   const std::optional<QString>& button3, int width, const QImage& picture1,
                   const QImage& picture2, const QImage& picture3,
                   const std::optional<QString>& option_label);

// The entries of the client. Links open in the web browser (web addresses only).
int ShowPrompt(QWidget* owner, const QString& title, const QImage& icon, const QString& text,
               bool default_keys, const std::optional<QString>& button1,
               const std::optional<QString>& button2, const std::optional<QString>& button3,
               int width = 0);
int ShowPromptOK(QWidget* owner, const QString& text);
// default_choice >= 0 replaces the stock focus choice for this call. Also known to callers as
// ShowPromptYesNoTitled.
int ShowPromptYesNo(QWidget* owner, const QString& text, int default_choice = -1,
                    bool no_returns_2 = false);
int ShowPromptYesNoRemember(QWidget* owner, const std::string& remember_key, const QString& text);
int ShowPromptButtons(QWidget* owner, const QString& title, const std::string& remember_key,
                      const QString& option_label, const QString& button1,
                      const QString& button2, const QString& text);

// The same for plain text from outside (names, messages): escaped, so that it shows as typed.
int ShowPromptOKText(QWidget* owner, const QString& plain);
int ShowPromptYesNoText(QWidget* owner, const QString& plain, int default_choice = -1,
                        bool no_returns_2 = false);

// The product name: the stock title of prompts.
[[nodiscard]] QString PromptDefaultTitle();

}  // namespace ctrls
