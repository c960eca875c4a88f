#pragma once

// The main panel over a real feed session: the account's feed database in the contacts
// suite's temporary home, the user settings of the client double, and a talk pump that never
// connects. Stories are stored as rows of the real database.

#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "social/feed_session_host.h"
#include "talk/talk_pump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace mainwnd_test {

class FeedPanelTest : public ::testing::Test, public jwtalk::FeedSessionHost {
 protected:
  FeedPanelTest();
  ~FeedPanelTest() override;

  // FeedSessionHost
  jwtalk::DataManager& GetDataManager() override { return *contacts.model; }
  jwtalk::TalkPump& GetTalkPump() override { return pump_; }
  jwtalk::UserConfigManager& GetUserConfig() override { return client.config; }
  std::string GetSelfUid() const override { return "1000"; }
  bool IsMainWindowShown() const override { return true; }
  bool HasMainWindow() const override { return true; }
  void ShowMainWindow(int /*page*/) override {}
  void OpenWebPage(const std::string& /*url*/) override {}

  // A panel of the window's size on the feed session, in a window that owns prompts.
  jwtalk::MainPanel& MakePanel(int skip = 0, int feed_category = 0);
  // A status story of `actor`, unread, with a text of its own and the time given.
  static jwtalk::Feed Status(int64_t id, int64_t actor, int32_t time, const std::string& text);
  // The same with another kind (type, stype).
  static jwtalk::Feed Story(int64_t id, int64_t actor, int32_t time, int type, int stype,
                            const std::string& text);
  void StoreRow(const jwtalk::Feed& feed, bool unread = true);
  // Lets posted work (removals, deletions) run.
  static void Settle();

  FakeMainWndClient client;
  contacts::TestClient contacts;
  std::unique_ptr<jwtalk::FeedSession> session;
  std::unique_ptr<QWidget> window;  // the panel's top window
  jwtalk::MainPanel* panel = nullptr;

 private:
  jwtalk::TalkPump pump_;
};

}  // namespace mainwnd_test
