#pragma once

#include "ctrls/browser_ctrl.h"
#include "ctrls/button.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class MainWndClient;
class MyAppTree;

// The main panel's applications tab: at its top the user's own applications (the list, as high
// as its rows up to a limit, under a bar with the refresh button and the link to the
// application centre), below them the product's page of recommended applications in a
// browser control, 1 pixel in from the page's sides. A link the page opens in a new window goes
// to the user's web browser, http and https only. The browser host starts when the page is
// first shown. UI thread.
class ApplicationsPage : public QWidget {
 public:
  explicit ApplicationsPage(QWidget* parent = nullptr);
  ~ApplicationsPage() override;

  // Shows the Client's list of the user's own applications above the page.
  void ShowApplications(MainWndClient& client);
  [[nodiscard]] MyAppTree* app_tree() const { return app_tree_.get(); }
  [[nodiscard]] ctrls::Button* refresh_button() const { return refresh_.get(); }
  [[nodiscard]] ctrls::Button* more_apps_button() const { return more_apps_.get(); }

  [[nodiscard]] ctrls::BrowserCtrl& browser() { return browser_; }

  // Where the page's new windows open; the user's web browser unless a test says otherwise.
  std::function<void(const QString& url)> open_web_page;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnNewWindow(const std::string& url);
  void LayOut();

  ctrls::BrowserCtrl browser_;
  std::unique_ptr<ctrls::Button> refresh_;
  std::unique_ptr<ctrls::Button> more_apps_;
  std::unique_ptr<MyAppTree> app_tree_;
};

}  // namespace jwtalk
