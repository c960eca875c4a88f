#pragma once

// What the feed session needs of the layers around it: the signed-in client (data manager,
// talk pump, user settings, main window, web pages), the windows it owns, which live in layers
// above it and come from factories here, and the clock and scheduling it runs on.

#include "social/notification_query.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class DataManager;
class Feed;
class FeedRealtimeUpdate;
class FeedSession;
class TalkPump;
class UserConfigManager;
struct Reminder;

// One open feed window (the story with its comments).
class FeedWindow {
 public:
  virtual ~FeedWindow() = default;
  // Addresses the comment editor to the person a notice reported on.
  virtual void AddressReplyTo(int64_t uid, const std::string& name) = 0;
};

// Owner of the feed windows.
class FeedWndManager {
 public:
  virtual ~FeedWndManager() = default;
  [[nodiscard]] virtual FeedWindow* FindWindow(const std::string& biz) = 0;
  // The item's window, opened or brought forward; null when none could be made.
  virtual FeedWindow* OpenFeedWindow(const Feed& feed) = 0;
};

// The notification centre: asks for the user's notifications once and opens with them.
class NotificationWindow {
 public:
  virtual ~NotificationWindow() = default;
  virtual void Query() = 0;
  // Appends a row for a notification found after the centre's own query.
  virtual void AddNotification(const NotificationItem& item) = 0;
  std::function<void(const std::string& object_id, const std::string& link)> WhenOpen;
  std::function<void()> WhenClose;  // the window is released after this returns
};

// The pop-up of one notification the realtime poll found, open without taking the focus.
class NotificationPopup {
 public:
  virtual ~NotificationPopup() = default;
  std::function<void(const std::string& object_id, const std::string& link)> WhenOpen;
  // Closed by the user, or after its time on screen; released after this returns.
  std::function<void()> WhenClose;
};

// The greeting window of a reminder the service pushed: hidden until its page has loaded.
class ReminderWindow {
 public:
  virtual ~ReminderWindow() = default;
  // Places the window and starts loading its page.
  virtual void Setup() = 0;
  std::function<void()> WhenClose;  // the window is released after this returns
};

// Clocks, timers and the worker threads of the session. One seam, so that tests run on fake
// time. Timers are keyed by id; setting an id again replaces its pending callback; a negative
// delay repeats. Every timer dies with the scheduler.
class FeedScheduler {
 public:
  virtual ~FeedScheduler() = default;
  // Local wall-clock seconds on the framework's scale (days since 0000-01-01 × 86400 + ...).
  [[nodiscard]] virtual int64_t NowSeconds() = 0;
  // Milliseconds since 1970.
  [[nodiscard]] virtual int64_t EpochMillis() = 0;
  // Whole seconds of the monotonic tick count.
  [[nodiscard]] virtual int64_t TickSeconds() = 0;
  virtual void SetTimer(int id, int delay_ms, std::function<void()> callback) = 0;
  virtual void KillTimer(int id) = 0;
  // Runs `body` on a new background thread.
  virtual void RunOnWorker(std::function<void()> body) = 0;
};

// The real clocks, Qt timers on the UI thread and one detached thread per run.
[[nodiscard]] std::unique_ptr<FeedScheduler> MakeUiFeedScheduler();

// The client, as the feed session sees it. UI thread.
class FeedSessionHost {
 public:
  virtual ~FeedSessionHost() = default;

  [[nodiscard]] virtual DataManager& GetDataManager() = 0;
  [[nodiscard]] virtual TalkPump& GetTalkPump() = 0;
  [[nodiscard]] virtual UserConfigManager& GetUserConfig() = 0;
  // The signed-in user's id text; empty while not online.
  [[nodiscard]] virtual std::string GetSelfUid() const = 0;
  [[nodiscard]] virtual bool IsMainWindowShown() const = 0;
  [[nodiscard]] virtual bool HasMainWindow() const = 0;
  virtual void ShowMainWindow(int page) = 0;
  virtual void OpenWebPage(const std::string& url) = 0;

  // The objects the session owns. Each answers null until its layer provides one.
  virtual std::unique_ptr<FeedWndManager> CreateFeedWndManager(FeedSession& /*session*/) {
    return nullptr;
  }
  virtual std::unique_ptr<NotificationWindow> CreateNotificationWnd(FeedSession& /*session*/) {
    return nullptr;
  }
  // Takes the reminder over; a null answer drops it.
  virtual std::unique_ptr<ReminderWindow> CreateReminderWnd(FeedSession& /*session*/,
                                                            std::unique_ptr<Reminder> /*reminder*/) {
    return nullptr;
  }
  virtual std::unique_ptr<FeedRealtimeUpdate> CreateRealtimeUpdate(FeedSession& /*session*/);
  // The pop-up of a polled notification, shown; the caller owns it.
  virtual std::unique_ptr<NotificationPopup> ShowNotificationPopup(
      const NotificationItem& /*item*/) {
    return nullptr;
  }
  virtual std::unique_ptr<FeedScheduler> CreateScheduler() { return MakeUiFeedScheduler(); }
};

}  // namespace jwtalk
