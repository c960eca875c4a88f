#pragma once

#include "ctrls/nc_window.h"

#include <QLabel>

#include <memory>
#include <string>

namespace ctrls {
class BrowserCtrl;
}

namespace jwtalk {

// The online notepad: the chat service's notepad page in a browser control, in a skinned frame
// ("notepad_window", page area "notepad_iectrl"). When the browser host goes away the page area
// shows that the notepad failed to load; the window stays until the user closes it, and
// deletes itself then.
class NotePadWindow : public ctrls::AnimateNcWindow {
 public:
  NotePadWindow();
  ~NotePadWindow() override;

  // Shows the page; before the browser host has attached the control keeps it pending.
  void Navigate(const std::string& url);

  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] QWidget& page_area() { return page_; }
  [[nodiscard]] const QLabel& failure_text() const { return failure_; }
  [[nodiscard]] ctrls::BrowserCtrl* browser() const { return browser_.get(); }

 private:
  void OnBrowserGone();

  QLabel title_text_;
  QWidget page_;
  QLabel failure_;
  std::string url_;
  std::unique_ptr<ctrls::BrowserCtrl> browser_;  // null after the host went away
};

}  // namespace jwtalk
