#pragma once

#include "app/app_client.h"
#include "app/client_seams.h"
#include "net/sigslot.h"
#include "storage/common_accounts.h"
#include "talk/muc_records.h"
#include "talk/roster_task.h"
#include "talk/talk_message_id.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace net {
struct Status;
class XmppClientSettings;
}  // namespace net

namespace jwbase {
class CachedHeadDownloader;
class HeadImageDirectory;
class InputCheck;
class MPJwtalk;
class NetworkNotify;
class ThreadPool;
}  // namespace jwbase

namespace jwapi {
class RestClient;
struct SharePublishResponse;
}

namespace platform {
class NamedMutex;
}

namespace skin {
class SkinChoice;
class UserSkinManager;
}  // namespace skin

namespace update {
class AutoUpdate;
}

namespace contacts {
class BuddyTree;
class ContactsClient;
class OrganTree;
class Organization;
}  // namespace contacts

namespace jwtalk {

class Buddy;
class BuddyChatMessageData;
class ClientContactsClient;
class ClientHeadDirectory;
class ClientPhotoClient;
class ImageViewManager;
class PhotoManager;
class DataManager;
class DBUpdater;
class FeedList;
class MainWndClient;
class NotifyData;
struct Roster;
class TalkPump;
class UserConfigManager;
struct Message;

// The one object of a running client session: it owns the talk pump and, for the account being
// logged in, the contact model and the sessions, and it receives what the talk thread reports.
// Log-out ends the account's objects, never the Client. UI thread only.
class Client : public AppClient, public sigslot::has_slots<> {
 public:
  // Ids of the Client's timers.
  enum TimerId : int {
    kSaveTimer = 1,
    kRosterRetryTimer = 2,
    kSettledTimer = 3,
    kReloginTimer = 4,
    kLoginDelayTimer = 5,
    kFeedQueryTimer = 6,
  };

  explicit Client(ClientParts parts = {});
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Start-up.
  [[nodiscard]] bool CanAutoLogin() override { return MayAutoLogIn(); }
  void Run(bool program_updated, bool may_auto_login, bool com_start,
           const std::string& com_argument) override;
  void Start(bool auto_login, bool com_start, const std::string& com_argument);
  [[nodiscard]] bool MayAutoLogIn();
  [[nodiscard]] bool IsLoggedInElsewhere(const LoginInfo& login) const;

  // Log-in, log-out and quit.
  // The token the OAuth dialog gave; CheckStart logs in with it.
  void SetAccessToken(const jwbase::SecretString& token) { access_token_ = token; }
  bool CheckStart(const std::string& uid);
  bool LogIn(const LoginInfo& login);
  bool Logout();
  void Quit();
  bool ConfirmCloseWindows();
  void OnGotMPServerQuitCmd(int code);
  // The companion's window came back: tells it that this instance is signed in.
  void NotifyMPServerLoggedIn();
  void ScheduleReconnect(int last_error);
  void OnNetworkChanged(bool present);
  // SIGTERM or the end of the desktop session: what quitting saves, without asking.
  void SaveForShutdown();

  // Talk pump slots.
  void GotSignon(const std::string& jid);
  void OnPumpStateChange(PumpState state);
  void OnPumpStateChanged(PumpState state);
  void OnPresence(const net::Status& presence);
  void OnRoster(const RosterResult& result);
  void OnBlockList(const std::vector<net::Jid>& jids);
  void OnSubscriptionList(const std::vector<Roster>& items);
  void OnSubscriptionRequest(const Roster& item);
  // Renames a group of friends on the server; the contact model follows the server's push.
  void RenameGroup(const std::string& group, const std::string& new_name);
  void OnBuddyApplyCount(int32_t count) { buddy_apply_count_ = count; }

  void OnVCard(const Roster& card);
  void OnVCardTooLarge(const net::Jid& jid);
  // A vCard request for the buddy, unless one went out within the last 10 s.
  void RequestVCard(Buddy* buddy);
  // True while the buddy's card is at most 12 hours old; otherwise asks for it.
  bool RefreshVCardIfStale(Buddy* buddy);
  // An error reply of the service's JSON interfaces, counted in the usage statistics.
  bool CheckApiError(const std::string& reply);

  void QueryFeed();
  void RequestRoster();
  void SetPresence(int show, int priority);
  void SetStatusText(const std::string& text);
  void OnSaveTimer();
  // The log-in marker of a uid: absent while "main.com-login" is on, "1" while it is off.
  void SetComLogin(bool value, const std::string& uid);
  void OnUserConfigChanged(const std::string& key, const std::string& value);

  // Queued messages of conversations that are not open.
  void QueuePendingMessage(const std::string& jid, const Message& message);
  [[nodiscard]] bool HasPendingMessages(const std::string& jid) const;
  [[nodiscard]] int GetPendingConversationCount() const {
    return static_cast<int>(pending_messages_.size());
  }
  void FlushPendingMessages();

  // Accessors.
  [[nodiscard]] TalkPump* GetTalkPump() const { return talk_pump_.get(); }
  [[nodiscard]] PumpState GetPumpState() const;
  [[nodiscard]] DataManager* GetDataManager() const { return data_manager_.get(); }
  [[nodiscard]] ChatSessionPort* GetChatSession() const { return chat_session_.get(); }
  [[nodiscard]] FeedSessionPort* GetFeedSession() const { return feed_session_.get(); }
  [[nodiscard]] jwapi::RestClient& GetRestClient() const { return *rest_client_; }
  // The REST client as pending calls hold it, and the ten-thread pool they run on.
  [[nodiscard]] const std::shared_ptr<jwapi::RestClient>& rest_client() const {
    return rest_client_;
  }
  [[nodiscard]] jwbase::ThreadPool& small_pool() const { return *small_pool_; }
  [[nodiscard]] NotifySessionPort* GetNotifySession() const { return notify_session_.get(); }
  [[nodiscard]] MainWindowPort* GetMainWindow() const { return main_window_.get(); }
  [[nodiscard]] InstanceWindowPort* GetInstanceWindow() const { return instance_window_.get(); }
  [[nodiscard]] int GetBuddyApplyCount() const { return buddy_apply_count_; }
  [[nodiscard]] bool HasMainWindow() const { return main_window_ != nullptr; }
  [[nodiscard]] QWidget* GetTopWindow() const;
  // The user's own applications (the one list of the process); null without one.
  [[nodiscard]] AppDownloader* GetAppDownloader() const {
    return app_list_ ? app_list_->Downloader() : nullptr;
  }
  [[nodiscard]] std::string GetSelfUid() const;
  [[nodiscard]] const LoginInfo& login_info() const { return login_; }
  // The jid with its resource as the account last signed on.
  [[nodiscard]] const std::string& own_full_jid() const { return own_full_jid_; }
  [[nodiscard]] bool signon_settled() const { return signon_settled_; }
  // Whether the saved account may log in by itself: this is the user's first running instance.
  [[nodiscard]] bool auto_login() const { return auto_login_; }
  [[nodiscard]] int backoff_count() const { return backoff_; }
  [[nodiscard]] UserConfigManager& GetUserConfig();
  // The one skin manager of the process (the skin picker's model), made on first use.
  [[nodiscard]] skin::UserSkinManager& GetUserSkinManager();

  // Brings the main window up; `page` goes to the window when this makes it (it chooses what the
  // panel shows first).
  void ShowMainWindow(int page = 0);
  void HideMainWindow();
  // The own head picture as the main panel last downloaded it; null until then.
  void SetOwnHeadImage(const QImage& image) { own_head_image_ = image; }
  [[nodiscard]] const QImage& own_head_image() const { return own_head_image_; }
  // The feed session's notification centre.
  void ShowNotificationCenter();

  // --- Notification records: the chat toasts by friend, and what the toasts ask of us ---
  // Keeps the chat toast shown for `key` (a friend's JID text); an existing entry stays.
  void RememberChatNotify(const std::string& key, BuddyChatMessageData* record);
  [[nodiscard]] bool FindChatNotify(const std::string& key, BuddyChatMessageData*& record) const;
  // The notification session lets go of a record: a chat toast no longer stands for its friend.
  void ForgetChatNotify(NotifyData* record);
  // A message of a friend whose conversation has no window: joins the friend's chat toast, or
  // raises a new one.
  void NotifyChatMessage(const std::string& key, const net::Jid& sender, const Message& message);
  [[nodiscard]] bool RefreshVCardIfStale(const net::Jid& jid);
  void OpenChatWith(const net::Jid& jid);
  // A friend request answered on its toast: a "subscribed" or "unsubscribed" presence.
  void AnswerSubscription(const net::Jid& jid, bool allow);
  void OnNotifyBlocked();
  // (Re)starts or stops the quiet-mode summary of the notification session.
  void ArmQuietSummary();
  void ShowBalloon(const std::string& title, const std::string& text, int seconds,
                   std::function<void()> on_click);
  // A prompt of the main window opens or closes (the tray waits meanwhile).
  void SetPromptOpen(bool open);

  // --- Rooms, file shares, the session key, and the own presence as the user changes it ---
  void OnMucRoomList(const MucRoomListResult& list);
  void OnMucRoster(const MucRosterResult& result);
  void OnFileShareRequest(const RequestFile& request);
  void OnSessionKey(const std::string& key);
  // A room member's presence as the contact model takes it.
  void UpdateMucPresence(const MucUserPresence& presence);
  void ChangeShow(int show);
  void OnIdleChanged(bool idle);
  void SetNoInputTimeout(bool on, int minutes);
  void OnFullScreenChanged(bool full_screen);
  bool TakePendingMessages(const std::string& jid, std::vector<Message>& out) const;
  void DropPendingMessages(const std::string& jid);
  [[nodiscard]] bool rooms_received() const { return rooms_received_; }
  // The no-input monitor; null until automatic away was first switched on.
  [[nodiscard]] const jwbase::InputCheck* input_check() const { return input_check_.get(); }
  // The head pictures at one size, made on first use; they follow the current account.
  [[nodiscard]] jwbase::CachedHeadDownloader& GetHeadDownloader(int size);
  [[nodiscard]] jwbase::HeadImageDirectory& GetHeadDirectory();
  // Plays the sound file that a setting names.
  void PlaySound(const std::string& file) { play_sound_(file); }
  // Where the Client's sounds go; the system's player unless a test says otherwise.
  void SetSoundPlayerForTesting(std::function<void(const std::string&)> play) {
    play_sound_ = std::move(play);
  }

  // Web links. Pages of the service (its site and the gadget host) open through the session
  // ticket while online, so that the user arrives signed in; other pages open as they are, and
  // only http and https addresses are opened.
  [[nodiscard]] std::string MakeTicketRedirectUrl(const std::string& target) const;
  void OpenWebPage(const std::string& url);
  void OpenHomePage();
  // The service's web address followed by the user's numeric id.
  void OpenOwnProfilePage();
  // A "talkto" link of feed content ("talkto", uid): opens the chat with that user; 1 when a
  // chat was opened, 0 for any other link or without a chat session.
  int OpenTalkToLink(const std::vector<std::string>& parts);

  // The pop-up menus of the main panel and the tray icon. The tray's "show main page" entry
  // runs `show_main_window`.
  void BuildMainMenu(QMenu& menu);
  void BuildTrayIconMenu(QMenu& menu, std::function<void()> show_main_window);
  void BuildStatusMenu(QMenu& menu);
  void BuildProfileMenu(QMenu& menu);
  void BuildAccountMenu(QMenu& menu);
  void AddHomePageMenu(QMenu& menu);
  void BuildHomePageMenu(QMenu& menu);
  void BuildHelpMenu(QMenu& menu);
  // The application menu: `menu` shows the application list and follows its downloads while
  // it is open.
  void BuildAppMenu(QMenu& menu);
  void RefreshAppMenu();
  // Logs out once the menu has closed, as a manual quit.
  void SwitchAccount();
  void LoginFromTray();

  // The windows of the menus; each exists at most once and deletes itself when closed.
  void ShowConfigWindow(int page);
  [[nodiscard]] bool HasConfigWindow() const { return config_window_ != nullptr; }
  void ShowAbout();
  void ShowNotePad();
  // The screen-clip tool; each requester of the clip connects to SignalClipImage once per clip.
  void StartScreenClip();
  void OnScreenClipClosed();

  // A diagnostic: publishes a share with fixed ids and the comment "test11" on the user's
  // account. No control of the client offers it; `done` (empty: nothing) gets the result on
  // the UI thread.
  void RunShareTest(std::function<void(int32_t, jwapi::SharePublishResponse)> done = {});
  [[nodiscard]] QWidget* about_window() const { return about_window_; }
  [[nodiscard]] QWidget* note_pad_window() const { return note_pad_window_; }

  // --- Photos: the store and the viewer, each made on first use ---
  [[nodiscard]] PhotoManager& GetPhotoManager();
  [[nodiscard]] ImageViewManager& GetImageViewer();

  // --- The contact lists ---
  // What the contact lists use of the Client; it lives as long as the Client.
  [[nodiscard]] contacts::ContactsClient& GetContactsClient();
  // A tree attached to GetContactsClient: log-out detaches it before the contact model goes.
  // Registering again is harmless; a deleted tree drops out by itself.
  void RegisterBuddyTree(contacts::BuddyTree& tree);
  // The same for the organization page's tree.
  void RegisterOrganTree(contacts::OrganTree& tree);
  // A list of the feeds tab on the feed session: the session's end detaches it first.
  // Registering again is harmless; a deleted list drops out by itself.
  void RegisterFeedList(FeedList& list);
  // The organization's directory: made at the first sign-on while "main.organization" names
  // one, then kept (and never replaced) until the Client ends; null before.
  [[nodiscard]] contacts::Organization* GetOrganization() const { return organization_.get(); }

  sigslot::signal0<> SignalSignedOn;
  sigslot::signal1<PumpState> SignalStateChanging;
  sigslot::signal1<PumpState> SignalStateChanged;
  sigslot::signal0<> SignalRosterLoaded;
  sigslot::signal0<> SignalQuitting;
  sigslot::signal1<const QImage&> SignalClipImage;
  // The conversations with queued messages (GetPendingConversationCount) changed.
  sigslot::signal0<> SignalPendingMessages;

 private:
  // The signed-on account's skins and its saved choice; at log-out the built-in look.
  void RestoreSkinChoice(const std::string& uid);
  void ForgetSkinChoice();
  [[nodiscard]] bool NetworkPresent() const;
  [[nodiscard]] bool MayRelogin(int last_error) const;
  [[nodiscard]] int64_t NowSeconds() const;
  [[nodiscard]] std::string MutexName(const std::string& account) const;
  void MarkSignOnSettled() { signon_settled_ = true; }
  [[nodiscard]] bool ShouldNotifyOnline(const Buddy& buddy, const net::Status& presence);
  void ForgetPresences();
  // The roster of this sign-on is still to come (asked, or failed and to be asked again): a
  // presence of someone the contact model does not know yet waits for it.
  [[nodiscard]] bool RosterPending() const;
  // The presences that came before the roster, applied in their order once it is in.
  void ApplyPresencesBeforeRoster();
  // The friends' statuses as the social network knows them, asked for once the blocked list
  // has come; each comes back as a presence of the session that asked.
  void RequestFriendsStatus();
  void SaveConfigs();
  void EndAccountSession();
  void EndQuit();  // the quit's last step, after the event that asked for it
  // Log-out or another account: the service session, the friend lists and the token go.
  void ResetSocialSession();
  void CloseDialogs();
  // Before the contact model goes: no contact list may point into it.
  void DetachContactLists();
  // The feed session goes, after the feeds tab's lists have let go of it.
  void EndFeedSession();
  // At sign-on: the directory is asked for (unless loaded) and its room is due again.
  void LoadOrganization();
  // The roster is in: the organization's room is entered, once per sign-on.
  void EnterOrganizationRoom();
  // An album download still runs (the log-out asks first).
  [[nodiscard]] bool HasPhotoDownloads() const;
  // The photo viewer goes, and with `downloads` the album download windows too.
  void ClosePhotoWindows(bool downloads);

  enum : uint8_t { kRosterDue = 1, kFeedQueryDue = 2 };

  ClientParts parts_;
  // The upgrade of the accounts' databases after a program update, which starts the Client
  // when it is over; its callbacks die with it.
  std::unique_ptr<DBUpdater> db_updater_;
  // The automatic update's check and download, once per run; it goes first at quit.
  std::unique_ptr<update::AutoUpdate> auto_update_;
  QObject timer_owner_;  // the Client's time callbacks die with it
  std::unique_ptr<ClientScheduler> scheduler_;
  LoginInfo login_;
  jwbase::SecretString access_token_;
  std::unique_ptr<TalkPump> talk_pump_;
  std::shared_ptr<jwbase::ThreadPool> small_pool_;
  std::shared_ptr<jwbase::ThreadPool> large_pool_;
  std::unique_ptr<jwbase::MPJwtalk> companion_;
  std::unique_ptr<jwbase::NetworkNotify> network_;
  std::unique_ptr<InstanceWindowPort> instance_window_;
  std::unique_ptr<MainWindowPort> main_window_;
  // The Client as the status windows see it; their manager holds it from sign-on to log-out.
  std::unique_ptr<MainWndClient> status_window_client_;
  std::unique_ptr<DataManager> data_manager_;
  std::unique_ptr<FeedSessionPort> feed_session_;
  std::shared_ptr<FeedStream> feed_stream_;  // the answers of this session's feed request
  std::shared_ptr<jwapi::RestClient> rest_client_;  // pending REST tasks hold it too
  std::unique_ptr<ChatSessionPort> chat_session_;
  std::unique_ptr<UserConfigManager> user_config_;
  std::unique_ptr<NotifySessionPort> notify_session_;
  std::unique_ptr<platform::NamedMutex> account_mutex_;
  std::unique_ptr<platform::NamedMutex> uid_mutex_;
  // The skin picker's model and what carries its choice to the client (client_skins.cpp).
  std::unique_ptr<skin::UserSkinManager> skin_manager_;
  std::unique_ptr<skin::SkinChoice> skin_choice_;
  // The menus' windows.
  [[nodiscard]] bool HasSettingsPage() const;
  [[nodiscard]] int64_t OwnNumericId() const;  // the own node, negated
  std::unique_ptr<ConfigWindowPort> config_window_;
  std::unique_ptr<AppListPort> app_list_;
  std::unique_ptr<ScreenClipPort> screen_clip_;
  QPointer<QMenu> app_menu_;
  QPointer<QWidget> about_window_;
  QPointer<QWidget> note_pad_window_;
  std::map<std::string, std::vector<Message>> pending_messages_;
  std::map<std::string, BuddyChatMessageData*> chat_notifies_;  // owned by the notify session
  std::unique_ptr<jwbase::InputCheck> input_check_;              // the no-input monitor
  std::function<void(const std::string&)> play_sound_;
  bool rooms_received_ = false;
  std::string own_full_jid_;  // as signed on: its presence echo is no news
  // The server answers the sign-on's presence with the friends' presences, which can come
  // before the roster that makes them buddies; they wait here for it, at most a bound's worth.
  std::vector<net::Status> presences_before_roster_;
  std::set<std::string> oversize_vcards_;  // bare jids; asked no more in this log-in
  std::unique_ptr<ClientHeadDirectory> head_directory_;
  // Declared after the directory that every downloader holds.
  std::map<int, std::unique_ptr<jwbase::CachedHeadDownloader>> head_downloaders_;
  std::unique_ptr<ClientContactsClient> contacts_client_;
  std::unique_ptr<ClientPhotoClient> photo_client_;
  std::vector<QPointer<contacts::BuddyTree>> buddy_trees_;
  std::vector<QPointer<contacts::OrganTree>> organ_trees_;
  std::vector<QPointer<FeedList>> feed_lists_;
  // Declared after the contacts client it asks; its download is cancelled with it.
  std::unique_ptr<contacts::Organization> organization_;
  bool away_by_idle_ = false;
  QElapsedTimer logout_timer_;
  int buddy_apply_count_ = 0;
  QImage own_head_image_;
  uint8_t flags_ = kRosterDue | kFeedQueryDue;
  bool confirm_guard_ = false;
  bool auto_login_ = false;
  bool com_start_ = false;
  bool quit_pending_ = false;
  bool logging_out_ = false;
  bool signon_settled_ = false;
  int backoff_ = 30;
  int roster_retry_ = 0;  // 0 none, 1 after 30 s, 2 after 300 s
};

}  // namespace jwtalk
