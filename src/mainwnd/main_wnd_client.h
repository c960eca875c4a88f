#pragma once

#include "net/sigslot.h"

#include <memory>
#include <string>

class QImage;
class QMenu;
class QWidget;

namespace jwbase {
class ThreadPool;
}  // namespace jwbase

namespace contacts {
class BuddyTree;
class ContactsClient;
class OrganTree;
}  // namespace contacts

namespace skin {
class UserSkinManager;
}  // namespace skin

namespace jwtalk {

class AppDownloader;
class DataManager;
class FeedList;
class FeedSession;
class UserConfigManager;
struct LoginInfo;

// What the main window and its log-in panels ask of the application's controller, the Client
// that owns the session and lives above them. Connection states are the talk pump's numbers
// (0 none, 1 online, 2 and 3 connecting, 4 closed, 5 reconnecting). UI thread only.
class MainWndClient {
 public:
  virtual ~MainWndClient() = default;

  // The count of friend requests waiting for an answer, as the chat service reports it.
  sigslot::signal1<int> SignalBuddyApplyCount;
  // A new connection state, raised before the Client handles it and after it has.
  sigslot::signal1<int> SignalStateChanging;
  sigslot::signal1<int> SignalStateChanged;
  // Quit has begun: the quitting flag is set.
  sigslot::signal0<> SignalQuitting;
  // GetPendingMessageCount may have changed.
  sigslot::signal0<> SignalPendingMessages;

  [[nodiscard]] virtual bool IsQuitting() const = 0;
  [[nodiscard]] virtual int GetPumpState() const = 0;
  // The user's own id while online, else "".
  [[nodiscard]] virtual std::string GetSelfUid() const = 0;
  // The signed-in account's contacts, or null before log-in.
  [[nodiscard]] virtual DataManager* GetDataManager() const = 0;
  [[nodiscard]] virtual UserConfigManager& GetUserConfig() = 0;
  // The one skin manager behind the skin picker; null where there is none (no picker).
  [[nodiscard]] virtual skin::UserSkinManager* GetUserSkinManager() { return nullptr; }
  // What the friend lists of the main panel attach to; null while nobody is signed in.
  [[nodiscard]] virtual contacts::ContactsClient* GetContactsClient() = 0;
  // A friend list attached to GetContactsClient: log-out detaches it before the contacts go.
  virtual void RegisterBuddyTree(contacts::BuddyTree& tree) = 0;
  // The same for the organization page's tree.
  virtual void RegisterOrganTree(contacts::OrganTree& tree) = 0;
  // How many conversations hold incoming messages not yet shown.
  [[nodiscard]] virtual int GetPendingMessageCount() const = 0;
  // Whether messages from the buddy (any form of its address) wait to be shown.
  [[nodiscard]] virtual bool HasPendingMessages(const std::string& jid) const = 0;
  // The last count of SignalBuddyApplyCount; 0 before the first.
  [[nodiscard]] virtual int GetBuddyApplyCount() const = 0;
  // The error code of the last chat log-in; 0 when it did not fail.
  [[nodiscard]] virtual int GetLastLoginError() const = 0;
  // The log-in settings of the last log-in, for a log-in again.
  [[nodiscard]] virtual const LoginInfo& GetLastLoginInfo() const = 0;

  // The OAuth dialog's account is signed in: the start checks, then the chat log-in. The
  // address is the user's chat address.
  virtual bool CheckStart(const std::string& jid) = 0;
  virtual bool LogIn(const LoginInfo& login) = 0;
  virtual void Quit() = 0;
  virtual void ShowConfigWindow(int page) = 0;
  virtual void SetNoInputTimeout(bool enabled, int minutes) = 0;

  // The instance window's share: the tray balloon, the main window's global hot key and the
  // flag that is up while the main window's pending-message prompt is open.
  virtual void ShowBalloon(const std::string& title, const std::string& text,
                           int timeout_seconds) = 0;
  virtual void SetMainHotKey(int key_code, bool report) = 0;
  virtual void SetPromptOpen(bool open) = 0;

  // The account's feed session, which the feeds tab lists; null while there is none.
  [[nodiscard]] virtual FeedSession* GetFeedSession() const = 0;
  // A list of the feeds tab on GetFeedSession: the Client detaches it before the session goes.
  virtual void RegisterFeedList(FeedList& list) = 0;
  // The own head picture as last downloaded: the main panel stores it here.
  virtual void SetOwnHeadImage(const QImage& image) = 0;
  [[nodiscard]] virtual QImage GetOwnHeadImage() const = 0;
  // The user's own status text, published as the chat presence's status.
  virtual void SetStatusText(const std::string& text) = 0;
  // The workers for the requests that block (posts to the social network).
  [[nodiscard]] virtual jwbase::ThreadPool& GetThreadPool() = 0;
  // The service's home page, the user's own profile page and the notification centre.
  virtual void OpenHomePage() = 0;
  virtual void OpenOwnProfilePage() = 0;
  virtual void ShowNotificationCenter() = 0;
  // The user's own applications, which the applications tab lists; null when there is none.
  [[nodiscard]] virtual AppDownloader* GetAppDownloader() = 0;
  // A page of the service in the user's browser, signed in while online; http and https only.
  virtual void OpenWebPage(const std::string& url) = 0;
  virtual void ShowNotePad() = 0;
  // The diagnostic share on the user's own account.
  virtual void RunShareTest() = 0;

  // The start panel shown for two seconds before `login_panel`; the caller owns it.
  [[nodiscard]] virtual std::unique_ptr<QWidget> MakeInitPanel(QWidget* login_panel) = 0;

  // Fill the main panel's menus with the Client's commands: the main menu, and the own
  // presence, profile and account commands of the state button's menu.
  virtual void BuildMainMenu(QMenu& menu) = 0;
  virtual void BuildStatusMenu(QMenu& menu) = 0;
  virtual void BuildProfileMenu(QMenu& menu) = 0;
  virtual void BuildAccountMenu(QMenu& menu) = 0;
};

}  // namespace jwtalk
