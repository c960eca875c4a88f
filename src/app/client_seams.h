#pragma once

#include "talk/host_resolver.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace net {
class Jid;
struct Status;
}  // namespace net

namespace jwtalk {

class AppDownloader;
class Buddy;
class Client;
class FeedSession;
class FeedStream;
struct Message;
struct MucRosterResult;
struct RequestFile;

// The Client's timers. Every callback belongs to the Client: KillAll cancels all of them, and
// none runs once the Client is gone. Setting an id again replaces its pending callback; a
// negative delay repeats.
class ClientScheduler {
 public:
  virtual ~ClientScheduler() = default;
  virtual void Set(int id, int delay_ms, std::function<void()> callback) = 0;
  virtual void Kill(int id) = 0;
  virtual void KillAll() = 0;
};

// The windows and sessions of other subsystems, as far as the Client drives them. A factory
// that answers null leaves the step out.
class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;
  virtual void Show() = 0;  // shows, restores and activates
  virtual void Hide() = 0;
  [[nodiscard]] virtual bool IsShown() const = 0;
  virtual void ShowLoginPanel() = 0;
  virtual void ShowMainPanel(const std::string& uid) = 0;
  // A message for the log-in panel, such as the account being in use elsewhere.
  virtual void ShowLoginMessage(const std::string& text) = 0;
  [[nodiscard]] virtual QRect Geometry() const = 0;
  [[nodiscard]] virtual QWidget* Widget() = 0;
};

class ChatSessionPort {
 public:
  virtual ~ChatSessionPort() = default;
  virtual void SetConnected(bool connected) = 0;
  // True while a conversation window is open (log-out asks first).
  [[nodiscard]] virtual bool HasOpenWindows() const = 0;
  // Opens or raises the conversation with a friend.
  virtual void OpenChatWith(const net::Jid& jid) = 0;
  // A room the chat service lists, registered without a window; receive mode 3 only counts
  // its messages, 4 shows them.
  virtual void AddRoom(const std::string& room_jid, const std::string& subject,
                       int receive_mode) = 0;
  // Enters a room by its jid, without a source conversation or invitations; `group_type`
  // tells the organization's own room from the user's.
  virtual void StartGroupChat(const std::string& room_jid, const std::string& topic,
                              int group_type) = 0;
  // Opens, or raises, the history window of a jid's conversation.
  virtual void ShowHistory(const std::string& jid) = 0;
  // The members of one affiliation of a room.
  virtual void OnRoomMembers(const MucRosterResult& members) = 0;
  // A peer's file-share request; the chat session checks that it was asked for.
  virtual void OnFileShareRequest(const RequestFile& request) = 0;
  // The user's own presence changed: the rooms hear it too.
  virtual void OnOwnPresence(const net::Status& status) = 0;
  // A message that waited for a window, as the history keeps it when the session ends: its
  // conversation is found or made (a one-to-one sender joins the contact model), and a room's
  // message names the member who wrote it. False when the history keeps nothing of it: a
  // message of an organization room (the organization's own), or a room's echo of the user's
  // own message.
  [[nodiscard]] virtual bool PrepareQueuedForHistory(Message& message) = 0;
};

class FeedSessionPort {
 public:
  virtual ~FeedSessionPort() = default;
  virtual void ClearNewItemCount() = 0;
  // Where the feed request starts: the newest feed id the local feed store holds, or, when
  // stories up to the id the service last reported are missing, the newest below them.
  [[nodiscard]] virtual int64_t NewestFeedId() const = 0;
  // The answers of a feed request, one event at a time on the UI thread.
  virtual void ConnectFeedStream(FeedStream& stream) = 0;
  // The new stories and replies not yet seen, and the feed views the tray opens.
  [[nodiscard]] virtual int NewFeedCount() const = 0;
  virtual void OpenFeeds() = 0;
  virtual void OpenNewFeeds() = 0;
  // Opens the news feed of one user (the contact lists ask for it).
  virtual void ShowUserFeeds(int64_t uid, const std::string& name) = 0;
  // The session itself, which the feed views list; null where there is none behind the port.
  [[nodiscard]] virtual FeedSession* Session() { return nullptr; }
};

// The toasts: the Client hands it the records it builds from contact events.
class NotifySessionPort {
 public:
  virtual ~NotifySessionPort() = default;
  // A friend came online (the session shows it once the friend's card is there).
  virtual void AddFriendOnline(const std::string& jid) = 0;
  // Someone asks to become a friend.
  virtual void AddFriendRequest(const std::string& jid) = 0;
  // The first chat message of a friend whose conversation has no window: a new chat toast,
  // remembered by the Client under `key` (Client::RememberChatNotify) before it is queued.
  virtual void AddChatMessage(const std::string& key, const net::Jid& sender,
                              const Message& first) = 0;
  // The connection ended after a log-out: the toasts on view close.
  virtual void CloseHosts() = 0;
  // Log-out: the toasts of the account go.
  virtual void ClearAccountState() = 0;
  // (Re)starts or stops the quiet-mode summary by the user's settings.
  virtual void ArmQuietSummary() = 0;
  // The account's feed session, whose new items become toasts; null when it goes.
  virtual void AttachFeedSession(FeedSession* feeds) = 0;
};

class InstanceWindowPort {
 public:
  virtual ~InstanceWindowPort() = default;
  virtual void ShowTrayIcon() = 0;
  // The tray's tip and picture follow the state, the account's name and the new feed count.
  virtual void UpdateTitle() = 0;
  // A notification was dropped (blocked or quiet mode): the tray icon blinks instead.
  virtual void BlinkTray() = 0;
  // A balloon at the tray icon; `on_click` runs when the user clicks it.
  virtual void ShowBalloon(const std::string& title, const std::string& text, int seconds,
                           std::function<void()> on_click) = 0;
  [[nodiscard]] virtual QWidget* Widget() = 0;
  // The per-user "main.hot-key": registered after sign-on with report, on changes without.
  virtual void SetMainHotKey(int key, bool report) = 0;
  // While a prompt of the main window is open, the tray icon neither shows the window nor its
  // menu.
  virtual void SetPromptOpen(bool open) = 0;
};

// The settings window (its pages are ClientParts::config_pages); it follows
// Client::SignalStateChanged itself. Its close runs the callback it was made with.
class ConfigWindowPort {
 public:
  virtual ~ConfigWindowPort() = default;
  virtual void Open() = 0;  // without owner
};

// The screen-clip tool: the user picks a part of the screen; its close runs the callback it was
// made with, after which Image holds the part (null when cancelled).
class ScreenClipPort {
 public:
  virtual ~ScreenClipPort() = default;
  virtual void Open() = 0;
  [[nodiscard]] virtual QImage Image() const = 0;
};

// The user's own applications, downloaded in the background: the Client's one list, which
// the applications menu and the main window's applications panel read.
struct AppListEntry {
  std::string name;
  std::string url;
};
class AppListPort {
 public:
  enum State { kIdle = 0, kLoading = 1, kFinished = 2 };
  virtual ~AppListPort() = default;
  // A download unless one runs or a recent list is there; `force` refreshes.
  virtual void Request(bool force) = 0;
  // The signed-on user (its id and the chat service's ticket); two empty texts sign off.
  virtual void SetUser(const std::string& uid, const std::string& ticket) = 0;
  [[nodiscard]] virtual std::vector<AppListEntry> GetApps() const = 0;
  [[nodiscard]] virtual State GetState() const = 0;
  // Runs each time a new list is ready.
  virtual void SetFinishedCallback(std::function<void()> finished) = 0;
  // The downloader behind the list, for the applications panel; null when there is none.
  [[nodiscard]] virtual AppDownloader* Downloader() = 0;
};

// What the Client is built from. Every member may stay empty: the defaults are the real
// timers, a real random source and no window or session of the subsystems above.
struct ClientParts {
  HostResolver resolver;  // host look-ups of the talk thread; empty: DNS
  std::function<std::unique_ptr<ClientScheduler>(QObject* owner)> scheduler;
  std::function<unsigned()> random;
  std::function<bool()> network_present;  // empty: the network monitor's answer
  std::function<int64_t()> now_seconds;   // seconds since 1970; empty: the system clock
  // `page`: what the window shows first (Client::ShowMainWindow's value).
  std::function<std::unique_ptr<MainWindowPort>(Client&, int page)> main_window;
  std::function<std::unique_ptr<ChatSessionPort>(Client&)> chat_session;
  std::function<std::unique_ptr<FeedSessionPort>(Client&)> feed_session;
  std::function<std::unique_ptr<NotifySessionPort>(Client&)> notify_session;
  std::function<std::unique_ptr<InstanceWindowPort>(Client&)> instance_window;
  // The yes/no prompt over `parent` with a QTF text; true for yes. Empty: the client's prompt.
  std::function<bool(QWidget* parent, const std::string& qtf)> prompt_yes_no;
  // The information prompt with one OK button over `parent`, with a plain text.
  std::function<void(QWidget* parent, const std::string& text)> prompt_ok;
  // The settings window's page names, in order; the menus offer the window while the first
  // page has a name.
  std::vector<std::string> config_pages;
  std::function<std::unique_ptr<ConfigWindowPort>(Client&, int page, std::function<void()> closed)>
      config_window;
  std::function<std::unique_ptr<AppListPort>(Client&)> app_list;
  std::function<std::unique_ptr<ScreenClipPort>(Client&, std::function<void()> closed)> screen_clip;
};

// Timers on the framework's time callbacks of `owner`.
[[nodiscard]] std::unique_ptr<ClientScheduler> MakeTimeCallbackScheduler(QObject* owner);

}  // namespace jwtalk
