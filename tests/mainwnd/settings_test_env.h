#pragma once

// The settings window over the client double, with real stores in its temporary home: the
// application store saved to a real "mainsys.conf", the per-user store of user 4711 once
// signed in, and the autostart folders of the home.

#include "fake_main_wnd_client.h"
#include "mainwnd/config_window.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ctrls {
class Switch;
}

namespace mainwnd_test {

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest();
  ~SettingsTest() override;

  // Signs user 4711 in: its settings file in the home, every default filled in.
  void SignIn();
  // The window on `page`, shown; `closes` counts its close callbacks.
  jwtalk::ConfigWindow& Open(int page);
  // The page of the open window, as its class.
  template <class Page>
  Page& PageOf(int n) {
    auto* page = dynamic_cast<Page*>(window_->page(n));
    EXPECT_NE(page, nullptr) << "page " << n << " was not made";
    return *page;
  }

  // A click as the user gives it: nothing on a disabled button.
  static void Click(QAbstractButton& button);
  // The press and release of the mouse on a case of a switch.
  static void Choose(ctrls::Switch& choice, int index);

  // The user's stored text of `key` ("" when missing).
  [[nodiscard]] std::string User(const std::string& key) const;
  // Every key the per-user store signals from now on, with its text.
  void RecordUserChanges();

  FakeMainWndClient client_;
  std::filesystem::path conf_;  // the application's settings file
  std::unique_ptr<jwtalk::ConfigWindow> window_;
  int closes_ = 0;
  std::vector<std::pair<std::string, std::string>> user_changes_;

 private:
  class Recorder;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace mainwnd_test
