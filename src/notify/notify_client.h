#pragma once

#include <functional>
#include <string>

namespace net {
class Jid;
}  // namespace net

namespace jwtalk {

class DataManager;
class NotifyData;
class UserConfigManager;

// What the notification records, controls and hosts ask of the application object that owns
// the notification session; the Client implements it. UI thread.
class NotifyClient {
 public:
  virtual ~NotifyClient() = default;

  [[nodiscard]] virtual DataManager& GetDataManager() = 0;
  [[nodiscard]] virtual UserConfigManager& GetUserConfig() = 0;
  // Whether the chat connection is online.
  [[nodiscard]] virtual bool IsOnline() const = 0;

  // A chat record is about to be deleted: the client forgets it, so that the next message of
  // that friend builds a new one.
  virtual void ForgetChatNotify(NotifyData* record) = 0;
  // True when the friend's card is fresh (fetched within 12 hours); otherwise requests a new
  // one (at most once per friend in 10 s) and answers false.
  virtual bool RefreshVCardIfStale(const net::Jid& jid) = 0;
  // Opens or raises the conversation with a friend.
  virtual void OpenChatWith(const net::Jid& jid) = 0;
  // Opens an http or https address in the user's browser.
  virtual void OpenWebPage(const std::string& url) = 0;
  // Answers a friend request: a "subscribed" (allow) or "unsubscribed" presence.
  virtual void AnswerSubscription(const net::Jid& jid, bool allow) = 0;

  virtual void ShowMainWindow(int page) = 0;
  [[nodiscard]] virtual bool HasMainWindow() const = 0;
  [[nodiscard]] virtual bool IsMainWindowShown() const = 0;
  virtual void ShowConfigWindow(int page) = 0;
  // A balloon at the tray icon; `on_click` runs when the user clicks it. Nothing without a tray.
  virtual void ShowBalloon(const std::string& title, const std::string& text, int seconds,
                           std::function<void()> on_click) = 0;
};

}  // namespace jwtalk
