#pragma once

#include "ctrls/browser_ctrl.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace jwtalk {

// The main panel's applications tab: the product's page of recommended applications in a
// browser control, 1 pixel in from the page's sides. A link the page opens in a new window goes
// to the user's web browser, http and https only. The browser host starts when the page is
// first shown. UI thread.
class ApplicationsPage : public QWidget {
 public:
  explicit ApplicationsPage(QWidget* parent = nullptr);

  [[nodiscard]] ctrls::BrowserCtrl& browser() { return browser_; }

  // Where the page's new windows open; the user's web browser unless a test says otherwise.
  std::function<void(const QString& url)> open_web_page;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnNewWindow(const std::string& url);

  ctrls::BrowserCtrl browser_;
};

}  // namespace jwtalk
