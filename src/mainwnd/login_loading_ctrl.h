#pragma once

#include "ctrls/anim_ctrls.h"
#include "ctrls/button.h"
#include "ui/rich_text_view.h"

#include <QWidget>

#include <string>

namespace jwtalk {

class MainWndClient;

// Covers the friends page while the chat connection is being made (a loading animation and
// "Connect chat server...") or after it failed (the error text and a button that logs in
// again with the last log-in settings). UI thread.
class LoginLoadingCtrl : public QWidget {
 public:
  explicit LoginLoadingCtrl(MainWndClient& client, QWidget* parent = nullptr);

  // The look of a talk pump state: 0, 4, 5 failed; 2, 3 connecting; others change nothing.
  void SetState(int state);
  void OnReLogin();

  // The text as the state gave it, bold in the panel's blue.
  [[nodiscard]] static std::string StateQtf(const std::string& text);

  [[nodiscard]] ctrls::GifCtrl& animation() { return animation_; }
  [[nodiscard]] ui::RichTextView& text() { return text_; }
  [[nodiscard]] ctrls::Button& relogin_button() { return relogin_; }
  [[nodiscard]] const std::string& qtf() const { return qtf_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetText(const std::string& key);
  void Place();

  ctrls::GifCtrl animation_;
  ui::RichTextView text_;
  ctrls::Button relogin_;
  MainWndClient& client_;
  std::string qtf_;
};

}  // namespace jwtalk
