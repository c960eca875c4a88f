#pragma once

// What the feed session needs of the layers around it: the signed-in client (data manager,
// talk pump, user settings, main window, web pages), the windows it owns, which live in layers
// above it and come from factories here, and the clock and scheduling it runs on.

#include "net/sigslot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class DataManager;
class Feed;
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

// One of the social network's own notifications, as the notification centre and the realtime
// poll read it. Times are seconds since 1970.
struct NotificationItem {
  std::string picture;  // the sender's picture address; empty when not found
  std::string title;
  std::string object_id;
  std::string object_type;
  std::string icon;
  std::string link;
  int64_t sender_id = 0;
  int64_t created = 0;
  int64_t updated = 0;
  friend bool operator==(const NotificationItem&, const NotificationItem&) = default;
};

// The notification centre.
class NotificationWnd {
 public:
  virtual ~NotificationWnd() = default;
  virtual void Query() = 0;
  // Appends a row for a notification found after the centre's own query.
  virtual void AddNotification(const NotificationItem& item) = 0;
  std::function<void(const std::string& object_id, const std::string& link)> WhenOpen;
  std::function<void()> WhenClose;  // the window is released after this returns
};

// The greeting window of a reminder the service pushed: hidden until its page has loaded.
class ReminderWindow {
 public:
  virtual ~ReminderWindow() = default;
  // Places the window and starts loading its page.
  virtual void Setup() = 0;
  std::function<void()> WhenClose;  // the window is released after this returns
};

// The realtime poller of comment counts and notifications.
class FeedRealtimeUpdate {
 public:
  virtual ~FeedRealtimeUpdate() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // A feed window shows `feed`: its comments are polled until Unwatch.
  virtual void Watch(const Feed& /*feed*/) {}
  virtual void Unwatch(std::string /*biz*/) {}
  sigslot::signal2<const std::string&, int> SignalCommentCount;  // biz, count
  // A watched story has comments newer than the time (seconds since 1970).
  sigslot::signal2<const std::string&, int> SignalNewComments;
  sigslot::signal0<> SignalNotificationSuppressed;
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
  virtual std::unique_ptr<NotificationWnd> CreateNotificationWnd(FeedSession& /*session*/) {
    return nullptr;
  }
  // Takes the reminder over; a null answer drops it.
  virtual std::unique_ptr<ReminderWindow> CreateReminderWnd(FeedSession& /*session*/,
                                                            std::unique_ptr<Reminder> /*reminder*/) {
    return nullptr;
  }
  virtual std::unique_ptr<FeedRealtimeUpdate> CreateRealtimeUpdate(FeedSession& /*session*/) {
    return nullptr;
  }
  virtual std::unique_ptr<FeedScheduler> CreateScheduler() { return MakeUiFeedScheduler(); }
};

}  // namespace jwtalk
