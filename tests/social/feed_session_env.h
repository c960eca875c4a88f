#pragma once

// The feed session on its real neighbours: the account's encrypted feed database in a
// temporary home, the user settings, and a talk pump logged in to the local service, whose
// talk thread records every feed request the session posts. Time is fake: the session's timers
// fire when a test advances the clock; its batches run on real worker threads.

#include "base/service_settings.h"
#include "config/user_config_manager.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "social/feed_session_host.h"
#include "storage/data_manager.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "talk/pump_payloads.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace feed_test {

// A feed request as it reached the talk thread: its id and a text of its payload.
struct Posted {
  uint32_t id;
  std::string payload;
  friend bool operator==(const Posted&, const Posted&) = default;
};
std::ostream& operator<<(std::ostream& out, const Posted& posted);

// Clocks that only move when told; timers fire in due order while the clock advances.
class FakeScheduler final : public jwtalk::FeedScheduler {
 public:
  int64_t NowSeconds() override { return now_ms / 1000 + wall_offset; }
  int64_t EpochMillis() override { return epoch_ms + now_ms; }
  int64_t TickSeconds() override { return (tick_base_ms + now_ms) / 1000; }
  void SetTimer(int id, int delay_ms, std::function<void()> callback) override;
  void KillTimer(int id) override { timers_.erase(id); }
  void RunOnWorker(std::function<void()> body) override;

  // Moves the clock on, firing every timer that comes due on the way.
  void Advance(int64_t ms);
  [[nodiscard]] bool HasTimer(int id) const { return timers_.contains(id); }
  [[nodiscard]] size_t TimerCount() const { return timers_.size(); }

  int64_t now_ms = 0;
  int64_t wall_offset = 63'500'000'000;  // about the year 2012 on the framework's scale
  int64_t epoch_ms = 1'400'000'000'000;
  int64_t tick_base_ms = 5'000'000;
  // When set, a run waits on it before it starts storing.
  std::function<void()> gate;

 private:
  struct Timer {
    int64_t due;
    int period;  // 0: once
    std::function<void()> callback;
  };
  std::map<int, Timer> timers_;
};

// Opens or holds runs that wait on a FakeScheduler's gate.
class Gate {
 public:
  void Wait();
  void Open();
  [[nodiscard]] bool Waiting() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
  int waiting_ = 0;
};

class RecordingWindow final : public jwtalk::FeedWindow {
 public:
  void AddressReplyTo(int64_t uid, const std::string& name) override {
    addressed.push_back(std::to_string(uid) + ":" + name);
  }
  std::vector<std::string> addressed;
};

class RecordingWindows final : public jwtalk::FeedWndManager {
 public:
  jwtalk::FeedWindow* FindWindow(const std::string& biz) override;
  jwtalk::FeedWindow* OpenFeedWindow(const jwtalk::Feed& feed) override;
  std::map<std::string, std::unique_ptr<RecordingWindow>> open;
  std::vector<std::string> opened;  // biz of every opening, in order
  std::function<void(const std::string& biz)> on_open;
};

class RecordingNotificationWnd final : public jwtalk::NotificationWindow {
 public:
  explicit RecordingNotificationWnd(bool* deleted) : deleted_(deleted) {}
  ~RecordingNotificationWnd() override { *deleted_ = true; }
  void Query() override { ++queries; }
  void AddNotification(const jwtalk::NotificationItem& item) override { rows.push_back(item); }
  // The window's close button: the callback, then the window's own bookkeeping.
  void Close() {
    WhenClose();
    ++closes;
  }
  int queries = 0;
  int closes = 0;
  std::vector<jwtalk::NotificationItem> rows;

 private:
  bool* deleted_;
};

class RecordingReminderWnd final : public jwtalk::ReminderWindow {
 public:
  RecordingReminderWnd(std::unique_ptr<jwtalk::Reminder> reminder, bool* deleted)
      : reminder(std::move(reminder)), deleted_(deleted) {}
  ~RecordingReminderWnd() override { *deleted_ = true; }
  void Setup() override { ++setups; }
  void Close() {
    WhenClose();
    ++closes;
  }
  std::unique_ptr<jwtalk::Reminder> reminder;
  int setups = 0;
  int closes = 0;

 private:
  bool* deleted_;
};

class FeedSessionTest : public ::testing::Test, public jwtalk::FeedSessionHost {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  FeedSessionTest();
  ~FeedSessionTest() override;

  // FeedSessionHost
  jwtalk::DataManager& GetDataManager() override { return *data; }
  jwtalk::TalkPump& GetTalkPump() override { return *pump_; }
  jwtalk::UserConfigManager& GetUserConfig() override { return config; }
  std::string GetSelfUid() const override { return self_uid; }
  bool IsMainWindowShown() const override { return main_shown; }
  bool HasMainWindow() const override { return has_main; }
  void ShowMainWindow(int page) override;
  void OpenWebPage(const std::string& url) override { web_pages.push_back(url); }
  std::unique_ptr<jwtalk::FeedWndManager> CreateFeedWndManager(jwtalk::FeedSession&) override;
  std::unique_ptr<jwtalk::FeedScheduler> CreateScheduler() override;
  std::unique_ptr<jwtalk::NotificationWindow> CreateNotificationWnd(jwtalk::FeedSession&) override;
  std::unique_ptr<jwtalk::ReminderWindow> CreateReminderWnd(
      jwtalk::FeedSession&, std::unique_ptr<jwtalk::Reminder> reminder) override;

  // A new session (not started) on this host; its scheduler is `clock`.
  std::unique_ptr<jwtalk::FeedSession> NewSession();
  // Runs the Qt event loop until `done` or 20 s.
  static bool WaitFor(const std::function<bool()>& done);
  // The requests that reached the talk thread since the last call, once `count` have.
  std::vector<Posted> TakePosted(size_t count);
  // Requests that arrive within a short while (for "nothing was posted").
  std::vector<Posted> PostedWithinAWhile();

  // Runs `sql` on the feed database.
  void Exec(const std::string& sql);
  [[nodiscard]] int64_t QueryInt(const std::string& sql);
  // Stores a row directly.
  void StoreRow(const jwtalk::Feed& feed, bool unread = true, bool starred = false);
  // Makes the feed database unopenable.
  void BreakFeedDb();

  testing_support::TempDir home;
  std::unique_ptr<jwtalk::DataManager> data;
  jwtalk::UserConfigManager config;
  std::string self_uid = testing_support::LocalService::kDemoNode;  // the own node
  bool main_shown = false;
  bool has_main = false;
  bool main_window_shows = true;  // false: ShowMainWindow makes a window that stays hidden
  std::vector<int> main_pages;
  std::vector<std::string> web_pages;
  RecordingWindows* windows = nullptr;  // owned by the session
  bool with_windows = true;
  FakeScheduler* clock = nullptr;       // owned by the session
  std::function<void()> gate;           // handed to each new scheduler
  RecordingNotificationWnd* notification = nullptr;  // the last one made; owned by the session
  bool notification_deleted = false;
  RecordingReminderWnd* reminder_wnd = nullptr;  // the last one made; owned by the session
  int reminder_wnds_made = 0;
  bool reminder_wnd_deleted = false;

 private:
  static testing_support::TempDir* service_dir_;
  static testing_support::LocalService* service_;
  static jwtalk::TalkPump* pump_;
  // The process's service names before the suite pointed them at the local service.
  static jwbase::ServiceSettings saved_settings_;
  static jwtalk::XmppServiceSettings saved_names_;
};

// A usable story: type 5 status, sub-kind 502.
[[nodiscard]] jwtalk::Feed Story(int64_t id, const std::string& biz, int64_t actor = 7);
// A notice (type 2) about the story `refbiz`, with `link` and the name of the person.
[[nodiscard]] jwtalk::Feed Notice(int64_t id, const std::string& biz, const std::string& refbiz,
                                  const std::string& link = "http://www.social.example/s");

// Records the session's signals in order, one line each.
class SignalLog : public sigslot::has_slots<> {
 public:
  explicit SignalLog(jwtalk::FeedSession& session);
  std::vector<std::string> lines;
  // The lines, emptied.
  std::vector<std::string> Take();

 private:
  void Add(std::string line) { lines.push_back(std::move(line)); }
  void FeedAdded(const jwtalk::Feed& feed) { Add("added " + feed.biz); }
  void Counts(const char* name, const jwtalk::BizCounts& counts);
  void ReplyCounts(const jwtalk::BizCounts& counts) { Counts("replies", counts); }
  void LikesCounts(const jwtalk::BizCounts& counts) { Counts("likes", counts); }
  void ShareCounts(const jwtalk::BizCounts& counts) { Counts("shares", counts); }
  void ReadChanged(const std::string& biz) { Add("read " + biz); }
  void UnreadFeedCount() { Add("unread-feeds"); }
  void UnreadNoticeCount() { Add("unread-notices"); }
  void Arrived() { Add("arrived"); }
  void NoticeArrived() { Add("notice-arrived"); }
  void Liked(const std::string& biz, bool on) { Add("liked " + biz + (on ? " 1" : " 0")); }
  void Starred(const std::string& biz, bool on) { Add("starred " + biz + (on ? " 1" : " 0")); }
  void Focus(const std::string& biz, bool on) { Add("focus " + biz + (on ? " 1" : " 0")); }
  void Unhandled(const std::string& biz, bool on) {
    Add("unhandled " + biz + (on ? " 1" : " 0"));
  }
  void FocusList() { Add("focus-list"); }
  void StoryNotices(const std::string& link, const std::string& refbiz) {
    Add("story-notices " + link + " " + refbiz);
  }
  void NewsLoaded() { Add("news-loaded"); }
  void RepliesLoaded(const std::vector<jwtalk::FeedReply>& replies) {
    Add("replies-loaded " + std::to_string(replies.size()));
  }
  void FocusTime(const std::string& biz, int64_t time) {
    Add("focus-time " + biz + " " + std::to_string(time));
  }
};

}  // namespace feed_test
