/*
 * Carries one user's session from program start to quit, turning the talk pump's signals into
 * records of the data manager and posting requests back to the talk thread. CheckStart loads the
 * account's data and hands the credentials to LogIn, and GotSignon completes the sign-on. A
 * session ends in OnPumpStateChanged: Logout and Quit set flags and wait for the closed state, or
 * deliver it themselves when there is no connection. The same closed state without logging_out_
 * schedules a reconnect instead. The flags_ bits and roster_retry_ decide whether roster and feed
 * still have to be asked for.
 */
#include "app/client.h"

#include "app/api_error.h"
#include "app/chat_endpoint.h"
#include "app/client_contacts_client.h"
#include "app/client_head_directory.h"
#include "app/client_photo_client.h"
#include "app/database_upgrade.h"
#include "app/login_statistics.h"
#include "app/logout_statistics.h"
#include "app/main_window_link.h"
#include "app/reconnect_backoff.h"
#include "app/site_operations.h"
#include "app/version_record.h"
#include "app/xmpp_login_settings.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/status_wnd_mgr.h"
#include "appdata/translation_catalogue.h"
#include "base/event_trace.h"
#include "base/head_image_downloader.h"
#include "base/input_check.h"
#include "base/jwapi/decimal_text.h"
#include "base/mp_jwtalk.h"
#include "base/network_notify.h"
#include "base/perf_monitor.h"
#include "base/stat_tool.h"
#include "base/system_routines.h"
#include "base/jwapi/rest_client.h"
#include "base/thread_pool.h"
#include "config/config_impl.h"
#include "config/stat_timing.h"
#include "config/user_config_manager.h"
#include "contacts/organization.h"
#include "ctrls/prompt.h"
#include "net/logging.h"
#include "net/status.h"
#include "notify/notify_task.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "skin/palette/skin_choice.h"
#include "skin/palette/user_skin_manager.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "social/feed_data.h"
#include "social/feed_talk_extension.h"
#include "storage/data_manager.h"
#include "storage/db_updater.h"
#include "storage/jid_convert.h"
#include "storage/message.h"
#include "storage/user_account_store.h"
#include "net/thread.h"
#include "photo/download_wnd_manager.h"
#include "talk/talk_pump.h"
#include "talk/vcard_data.h"
#include "ui/utf16.h"
#include "update/auto_update.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>

#include <random>
#include <set>

namespace jwtalk {
namespace {

// The whole string, markup included, is what ConfirmCloseWindows hands to Translate, so changing
// any character of it changes the key.
constexpr char kLogoutPromptKey[] =
    "[G1 [+75 \1All current session window will be closed when log out.\1]";
constexpr int kStatusTextLimit = 140;  // UTF-16 units
// Twelve hours. RefreshVCardIfStale asks again for a card whose stamp is older.
constexpr int64_t kVCardFreshSeconds = 43200;
// Presences kept for the roster to come: a few for each of the largest rosters' friends.
constexpr std::size_t kPresencesBeforeRosterLimit = 10000;
// SetComLogin appends the uid directly, so the closing separator has to stay for each user to get
// a key of their own.
constexpr char kComLoginKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\zarnappservice\\zarnapp\\weblogin\\";

net::LogLine Info() { return net::LogLine(net::LogSeverity::kInfo); }

// Either form of the password will do. CheckStart empties pwdmd5, so there the access token
// decides.
bool IsComplete(const LoginInfo& login) {
  return !login.name.empty() && (!login.password.empty() || !login.pwdmd5.empty());
}

// The show is set because GotSignon falls back to it when the own record has none.
LoginInfo EmptyLoginInfo() {
  LoginInfo login;
  login.show = net::Status::kShowOnline;
  return login;
}

}  // namespace

// The scheduler, the random source and the prompt get a default when none is supplied, so later
// code calls them without a test. The app list and the notify session have no default and may stay
// null; whoever uses them tests first.
Client::Client(ClientParts parts) : parts_(std::move(parts)) {
  scheduler_ =
      parts_.scheduler ? parts_.scheduler(&timer_owner_) : MakeTimeCallbackScheduler(&timer_owner_);
  if (!parts_.random) {
    // The engine sits behind a shared_ptr because a plain capture would be const in this lambda
    // and could not advance. It also makes copies of the function draw from one sequence.
    parts_.random = [engine = std::make_shared<std::minstd_rand>(std::random_device{}())] {
      return static_cast<unsigned>((*engine)());
    };
  }
  if (!parts_.prompt_yes_no) {
    parts_.prompt_yes_no = [](QWidget* parent, const std::string& qtf) {
      return ctrls::ShowPromptYesNo(parent, QString::fromStdString(qtf)) == 1;
    };
  }
  login_ = EmptyLoginInfo();
  talk_pump_ = std::make_unique<TalkPump>(parts_.resolver);
  // The feed session's requests (comments, counts, read marks) run on the talk thread.
  talk_pump_->AddExtension(std::make_unique<FeedTalkExtension>());
  // Application notices and the greeting reminder.
  talk_pump_->AddExtension(std::make_unique<NotifyTalkExtension>());
  contacts_client_ = std::make_unique<ClientContactsClient>(*this);
  if (parts_.app_list) {
    app_list_ = parts_.app_list(*this);
  }
  if (app_list_) {
    app_list_->SetFinishedCallback([this] { RefreshAppMenu(); });
  }
  photo_client_ = std::make_unique<ClientPhotoClient>(*this);
  rest_client_ = std::make_shared<jwapi::RestClient>();
  small_pool_ = std::make_shared<jwbase::ThreadPool>();
  large_pool_ = std::make_shared<jwbase::ThreadPool>();
  companion_ = std::make_unique<jwbase::MPJwtalk>("zarnapp");
  // Started here so that OnPumpStateChange can read the elapsed time even if the pump closes
  // before Logout has restarted the timer.
  logout_timer_.start();
  play_sound_ = [](const std::string& file) { jwbase::PlaySoundFile(file); };
  if (parts_.notify_session) {
    notify_session_ = parts_.notify_session(*this);
  }
  talk_pump_->SignalApplyCount.connect(this, &Client::OnBuddyApplyCount);
  small_pool_->Start(10);
  large_pool_->Start(15);
}

// Order matters. The updater, the timers and the network watch can call back into this object, so
// they stop before the members those callbacks use are freed.
Client::~Client() {
  // Comes first, while the client object that the manager was given in GotSignon still exists.
  StatusWndMgr::Instance().Detach(status_window_client_.get());
  auto_update_.reset();
  db_updater_.reset();  // a running upgrade stops after its current account
  notify_session_.reset();
  scheduler_->KillAll();
  if (network_) {
    network_->Stop();
  }
  account_mutex_.reset();
  uid_mutex_.reset();
  // Sessions and windows that a quit did not tear down go before the pump that feeds them.
  chat_session_.reset();
  EndFeedSession();
  DetachContactLists();
  if (data_manager_) {
    // Changed records are written before the manager that holds them is freed.
    data_manager_->FlushIfDirty();
    data_manager_.reset();
  }
  config_window_.reset();
  ClosePhotoWindows(/*downloads=*/true);  // windows go before the application
  photo_client_.reset();
  delete about_window_;
  delete note_pad_window_;
  main_window_.reset();
  instance_window_.reset();
  talk_pump_.reset();
}

// Not a plain query: the call creates the instance mutex on its way to the answer.
bool Client::MayAutoLogIn() { return companion_ && companion_->CreateInstanceMutex(); }

bool Client::IsLoggedInElsewhere(const LoginInfo& login) const {
  return companion_ && companion_->IsUserLoggedInElsewhere(login.name);
}

// Names both log-in mutexes: LogIn passes the log-in name, GotSignon the node of the signed-on
// jid.
std::string Client::MutexName(const std::string& account) const {
  return companion_->LoginMutexName(account);
}

void Client::Run(bool program_updated, bool may_auto_login, bool com_start,
                 const std::string& com_argument) {
  jwbase::AddCrashAnnotation("StartTime", std::to_string(NowSeconds()));
  if (parts_.instance_window) {
    instance_window_ = parts_.instance_window(*this);
  }
  if (jwbase::MPClient::RegisterWindowClass()) {
    (void)companion_->CreateClientWindow();
  }
  // Another process can report a log-in through these from here on, even while a database upgrade
  // still holds back Start.
  companion_->SignalServerCmd.connect(this, &Client::OnGotMPServerQuitCmd);
  companion_->SignalServerFound.connect(this, &Client::NotifyMPServerLoggedIn);
  // The own network watch exists only where no network_present function was supplied;
  // NetworkPresent chooses its source by the same test. Later code must therefore expect network_
  // to be null.
  if (!parts_.network_present) {
    network_ = std::make_unique<jwbase::NetworkNotify>();
  }
  auto_update_ = std::make_unique<update::AutoUpdate>(
      "Zarn", kProgramVersion, jwbase::AppConfig().GetString("run.config-dir"));
  auto_update_->Start();
  // Everything is captured by value, com_argument too, because with an upgrade to do Run returns
  // before this is called.
  auto start = [this, may_auto_login, com_start, com_argument] {
    Start(may_auto_login, com_start, com_argument);
  };
  if (program_updated) {
    // The accounts' databases of the earlier version are upgraded first, behind their
    // progress window; the start follows the last account. The updater's callbacks die with it.
    db_updater_ = UpgradeDatabasesThen(std::move(start));
  } else {
    start();
  }
}

void Client::Start(bool auto_login, bool com_start, const std::string& /*com_argument*/) {
  Info() << "Client::Start Called ..., auto " << (auto_login ? 1 : 0) << ", com "
         << (com_start ? 1 : 0);
  auto_login_ = auto_login;
  com_start_ = com_start;
  MigrateCommonAccounts(GetUserAccountStore());
  // The handlers are connected before the main window is shown, so a log-in begun from that window
  // finds them in place. SignalApplyCount is already connected in the constructor.
  TalkPump& pump = *talk_pump_;
  pump.SignalSignedOn.connect(this, &Client::GotSignon);
  pump.SignalPresence.connect(this, &Client::OnPresence);
  pump.SignalRoster.connect(this, &Client::OnRoster);
  pump.SignalStateChanging.connect(this, &Client::OnPumpStateChange);
  pump.SignalStateChanged.connect(this, &Client::OnPumpStateChanged);
  pump.SignalBlockedList.connect(this, &Client::OnBlockList);
  pump.SignalVcard.connect(this, &Client::OnVCard);
  pump.SignalVcardTooLarge.connect(this, &Client::OnVCardTooLarge);
  pump.SignalRosterPush.connect(this, &Client::OnSubscriptionList);
  pump.SignalSubscribe.connect(this, &Client::OnSubscriptionRequest);
  pump.SignalRoomList.connect(this, &Client::OnMucRoomList);
  pump.SignalRoomRoster.connect(this, &Client::OnMucRoster);
  pump.SignalFileRequest.connect(this, &Client::OnFileShareRequest);
  pump.SignalSessionKey.connect(this, &Client::OnSessionKey);
  // Connected before the watch starts, so that its first report is not lost.
  if (network_) {
    network_->SignalNetworkChange.connect(this, &Client::OnNetworkChanged);
    (void)network_->Start();
  }
  if (instance_window_) {
    instance_window_->ShowTrayIcon();
  }
  // With this setting on, only the tray icon appears, and the main window is built at the first
  // later call of ShowMainWindow.
  if (!jwbase::AppConfig().GetBool("main.startup-hide-main")) {
    Info() << "[ShowMainWindow]";
    ShowMainWindow();
  }
  scheduler_->Set(kSaveTimer, -300000, [this] { OnSaveTimer(); });
}

// The page counts only for the call that builds the window; when the window exists already, it is
// shown as it stands and the page is merely logged.
void Client::ShowMainWindow(int page) {
  Info() << "ShowMainWindow, " << page << ", 0";
  if (!main_window_ && parts_.main_window) {
    main_window_ = parts_.main_window(*this, page);
  }
  if (main_window_) {
    main_window_->Show();
  }
  // Showing or hiding the main window counts as having seen the new feed items.
  if (feed_session_) {
    feed_session_->ClearNewItemCount();
  }
}

void Client::HideMainWindow() {
  if (main_window_) {
    main_window_->Hide();
  }
  if (feed_session_) {
    feed_session_->ClearNewItemCount();
  }
  // What the main window opened goes with it: the about window, and a screen clip in progress,
  // which hands over what it has.
  delete about_window_;
  OnScreenClipClosed();
}

// Parent for prompts. The result is null when neither window exists, so callers must be able to do
// without a parent.
QWidget* Client::GetTopWindow() const {
  if (main_window_) {
    return main_window_->Widget();
  }
  return instance_window_ ? instance_window_->Widget() : nullptr;
}

PumpState Client::GetPumpState() const { return talk_pump_->GetState(); }

// Empty in every state but online, even while the account's records are loaded. During a reconnect
// it therefore does not name the user; login_.jid still does.
std::string Client::GetSelfUid() const {
  if (GetPumpState() != PUMP_ONLINE || !data_manager_ || data_manager_->GetSelf() == nullptr) {
    return {};
  }
  return data_manager_->GetSelf()->jid.node();
}

// Made at the first call, and only then does this object listen for changed settings. The manager
// may still have no user: its Uid() is -1 until CheckStart selects one.
UserConfigManager& Client::GetUserConfig() {
  if (!user_config_) {
    user_config_ = std::make_unique<UserConfigManager>();
    jwbase::UserConfig().changed.connect(this, &Client::OnUserConfigChanged);
  }
  return *user_config_;
}

bool Client::NetworkPresent() const {
  return parts_.network_present ? parts_.network_present() : jwbase::NetworkNotify::HasNetwork();
}

int64_t Client::NowSeconds() const {
  return parts_.now_seconds ? parts_.now_seconds() : QDateTime::currentSecsSinceEpoch();
}

// --- Log-in ---

bool Client::CheckStart(const std::string& uid) {
  // Returns false only when the account is in use elsewhere and a quit has been queued. True does
  // not mean that a log-in began: incomplete credentials are passed over and LogIn's own result is
  // dropped.
  LoginInfo login = EmptyLoginInfo();
  // Of the saved account only the fields not overwritten further down remain; name, jid, both
  // password forms and the head image are replaced in either case. A com start begins from the
  // blank record.
  if (!com_start_) {
    UserAccountInfo saved;
    if (GetUserAccountStore().LoadAutoLogin("jwtalk", saved)) {
      login = ToLoginInfo(saved);
    }
  }
  if (data_manager_ && data_manager_->GetSelf() != nullptr &&
      data_manager_->GetSelf()->jid.BareJid().Str() != UidToJidText(uid)) {
    // Another account: nothing of the previous one carries over.
    if (notify_session_) {
      notify_session_->ClearAccountState();
    }
    EndFeedSession();
    feed_stream_.reset();
    DetachContactLists();
    data_manager_->FlushIfDirty();
    data_manager_.reset();
    ResetSocialSession();
  }
  // For the same account the loaded records are still here and are kept as they are.
  if (!data_manager_) {
    data_manager_ = std::make_unique<DataManager>(UidToJidText(uid));
    data_manager_->Load();
    if (head_directory_) {
      // The directory is pointed at the new manager, since the one it was bound to may have been
      // freed just above.
      head_directory_->Bind(data_manager_.get());
    }
  }
  // Made after the data manager and before the main panel, and kept when the same account comes
  // back.
  if (!feed_session_ && parts_.feed_session) {
    feed_session_ = parts_.feed_session(*this);
  }
  // The user's settings are loaded before the main panel is built: it opens on the tab the
  // user left it on.
  UserConfigManager& user_config = GetUserConfig();
  if (user_config.Uid() == -1) {
    (void)user_config.SetUser(uid);
    // SetComLogin sets this flag itself, so the marker is brought in line with the user's setting
    // here once and afterwards only when the setting changes.
    if (!user_config.GetBool("main.com-login-update")) {
      SetComLogin(user_config.GetBool("main.com-login"), net::Jid(UidToJidText(uid)).node());
    }
  }
  if (main_window_) {
    main_window_->ShowMainPanel(uid);
  }
  ReportLogonStart(jwbase::GetStatTool(), uid);
  // The name comes from the application id and the jid from the uid, so the two can differ.
  // GotSignon then takes a second mutex for the uid.
  login.name = ReadApplicationId();
  login.jid = UidToJidText(uid);
  login.password = access_token_;
  login.pwdmd5 = {};
  login.head_image = GetUserAccountStore().LoadHeadImage(uid, false);
  if (IsComplete(login)) {
    if (IsLoggedInElsewhere(login)) {
      if (com_start_) {
        Info() << "Account has already login, quit process!";
      } else if (instance_window_) {
        instance_window_->ShowTrayIcon();
      }
      // Queued, because Quit tears down windows and sessions that this function's caller may still
      // be using. With timer_owner_ as context the call is dropped if that object goes first.
      QMetaObject::invokeMethod(
          &timer_owner_, [this] { Quit(); }, Qt::QueuedConnection);
      return false;
    }
    (void)LogIn(login);
  }
  return true;
}

// Returns false, leaving login_ as it was, when the mutex for the name cannot be created. A mutex
// already held is kept, so a re-log-in after a lost connection does not compete with itself. True
// means that an attempt is scheduled, not that it succeeded.
bool Client::LogIn(const LoginInfo& login) {
  if (!account_mutex_) {
    auto mutex = std::make_unique<platform::NamedMutex>(MutexName(login.name));
    if (!mutex->Create()) {
      return false;
    }
    account_mutex_ = std::move(mutex);
  }
  login_ = login;
  DownloadWndManager::Instance().Init(large_pool_);  // later album downloads run on it
  jwbase::AppConfig().SetValue("run.call-login", true);
  jwbase::AppConfig().SetValue("run.quit-manual", false);
  companion_->SendUserInfoData(jwbase::MP_LOGGING_IN, login_.name, "");
  const net::XmppClientSettings settings = BuildXmppLoginSettings(login_, jwbase::AppConfig());
  SetupRestClient(*rest_client_, login_.name, login_.pwdmd5, login_.password);
  // An attempt by hand or after a network change replaces the one the backoff had planned;
  // otherwise both would run.
  scheduler_->Kill(kReloginTimer);
  // The timer holds its own copy of the settings, so what changes in login_ or the configuration
  // during the half second does not reach this attempt.
  scheduler_->Set(kLoginDelayTimer, 500, [this, settings] { talk_pump_->Login(settings); });
  // Marked here and again in GotSignon under the same name, at the two ends of a log-in.
  jwbase::StatTiming().MarkSingle("stat-s.login");
  return true;
}

// Runs at each sign-on, after a reconnect as well as after a first log-in. Steps that must happen
// once per session therefore test for what already exists, as with the chat session and the status
// window client.
void Client::GotSignon(const std::string& jid_text) {
  Info() << "GotSigno Called ...";
  jwbase::StatTiming().MarkSingle("stat-s.login");
  ReportSignOn(jwbase::GetStatTool(), jid_text);
  SignalSignedOn();
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  config.SetValue("main.has-login", true);
  config.SetValue("main.login-time", QDateTime::currentMSecsSinceEpoch());
  const net::Jid jid(jid_text);
  const std::string node = jid.node();
  if (jwbase::PerformanceMonitor* monitor = jwbase::GetPerformanceMonitor()) {
    monitor->SetParam("uid", node);
  }
  // The account mutex covers the log-in name only. When the signed-on node is another name, a
  // second mutex guards that uid; OnPumpStateChange drops it on every reconnect, so it is taken
  // anew here.
  if (login_.name != node) {
    const std::string name = MutexName(node);
    if (!uid_mutex_) {
      uid_mutex_ = std::make_unique<platform::NamedMutex>(name);
      Info() << "got signon, create mutex " << name;
    }
    // Failure is handled as a log-in of this user in another process: the session is logged out
    // and the rest of the sign-on is skipped. SignalSignedOn and main.has-login have already gone
    // out by then.
    if (!uid_mutex_->Create()) {
      Info() << "got signon, lock mutex " << name << " failed!";
      uid_mutex_.reset();
      OnGotMPServerQuitCmd(jwbase::WM_USER_LOGINSUSS);
      return;
    }
  }
  jwbase::AddCrashAnnotation("uid", node);
  login_.jid = jid.BareJid().Str();
  // Kept with its resource, because OnPresence recognises the echo of this session's own presence
  // by the full jid.
  own_full_jid_ = jid.Str();
  if (data_manager_ && data_manager_->GetSelf() != nullptr) {
    data_manager_->GetSelf()->jid = jid.BareJid();
  }
  if (login_.name != node) {
    rest_client_->EnableRelogin();  // new credentials at the next log-in discard the key
  }
  if (!status_window_client_) {
    status_window_client_ = MakeWindowClient(*this);
  }
  StatusWndMgr::Instance().SetClient(status_window_client_.get());
  companion_->SendUserInfoData(jwbase::WM_USER_LOGINSUSS, login_.name, node);
  int64_t hot_key = 0;
  if (instance_window_ && GetUserConfig().GetUserValue("main.hot-key", hot_key)) {
    instance_window_->SetMainHotKey(static_cast<int>(hot_key), /*report=*/true);
  }
  UserAccountStore& store = GetUserAccountStore();
  UserAccountInfo record = ToUserAccountInfo(login_, "jwtalk");
  std::vector<UserAccountInfo> found;
  // An account already saved for automatic log-in only gets a new log-in time, so its stored
  // record is not overwritten. In the other cases the record is saved if it is valid.
  if (login_.autologin && store.Find("jwtalk", node, found) && !found.empty()) {
    store.SetLoginTime("jwtalk", node, QDateTime::currentDateTime());
  } else if (record.IsValid()) {
    store.Save(record);
  }
  if (!chat_session_ && parts_.chat_session) {
    chat_session_ = parts_.chat_session(*this);
  }
  if (chat_session_) {
    chat_session_->SetConnected(true);
  }
  config.SetValue("run.login_id", node);
  RestoreSkinChoice(node);
  if (data_manager_) {
    RequestVCard(data_manager_->GetSelf());
  }
  const Buddy* self = data_manager_ ? data_manager_->GetSelf() : nullptr;
  // The own record's show wins when it is not 0, so a user who was away before a lost connection
  // signs on as away again. Otherwise the show of the log-in data is sent, which is online for a
  // record from EmptyLoginInfo.
  const int show = self != nullptr && self->GetShow() != 0 ? self->GetShow() : login_.show;
  SetPresence(show, 1);
  // Marks one feed query as owed. With a roster to come, OnRoster makes the query and the 60
  // second timer stands in if no roster arrives. Whichever comes first clears the flag, and the
  // other then does nothing. After a mere reconnect the roster is not due and the query goes out
  // at once.
  flags_ |= kFeedQueryDue;
  if ((flags_ & kRosterDue) != 0) {
    talk_pump_->PostToTalkThread(MSG_ROSTER);
    scheduler_->Set(kFeedQueryTimer, 60000, [this] { QueryFeed(); });
  } else {
    QueryFeed();
  }
  scheduler_->Set(kSettledTimer, 60000, [this] { MarkSignOnSettled(); });
  ArmQuietSummary();
  // A successful sign-on ends the series of failures, so the next loss starts again from the first
  // delay.
  backoff_ = kInitialBackoff;
  LoadOrganization();
}

// First half of a state change: it settles flags, mutexes and presences, while OnPumpStateChanged
// does the teardown or reconnect. The new state is the argument; GetPumpState is read here as the
// previous one.
void Client::OnPumpStateChange(PumpState state) {
  Info() << "[pumpstate] change " << state << ",last state " << GetPumpState() << ",logout "
         << logging_out_;
  // A retry belongs to the session that failed to get its roster, so any state change cancels it.
  scheduler_->Kill(kRosterRetryTimer);
  roster_retry_ = 0;
  // A reconnect keeps the roster already held. Any other state except online makes the next
  // sign-on ask for it again.
  if (state != PUMP_ONLINE && state != PUMP_RECONNECTING) {
    flags_ |= kRosterDue;
  }
  if (state != PUMP_ONLINE) {
    presences_before_roster_.clear();  // the session they belong to is over
  }
  // A closed connection gives up both mutexes, so another process may log in with this account.
  if (state == PUMP_CLOSED) {
    signon_settled_ = false;
    scheduler_->Kill(kSettledTimer);
    const std::string node = net::Jid(login_.jid).node();
    companion_->SendUserInfoData(jwbase::MP_LOGGED_OUT, login_.name, node);
    companion_->PostToServer(jwbase::MP_LOGGED_OUT);
    account_mutex_.reset();
    uid_mutex_.reset();
    Info() << "pumpstate changing " << state << ", close mutex";
  } else if (state == PUMP_RECONNECTING) {
    // Only the uid mutex goes: the log-in under the account name is still under way, and GotSignon
    // takes the uid's again.
    uid_mutex_.reset();
    Info() << "pumpstate changing " << state << ", close mutex id";
  } else if (state == PUMP_ONLINE) {
    jwbase::AppConfig().SetValue("run.login-ok", true);
  }
  // A log-out is left out because EndAccountSession is about to free the records anyway.
  if (state == PUMP_RECONNECTING || (state == PUMP_CLOSED && !logging_out_)) {
    ForgetPresences();
  }
  SignalStateChanging(state);
  if (state == PUMP_CLOSED) {
    RecordLogoutTime(jwbase::AppConfig(), static_cast<int>(logout_timer_.elapsed()));
  } else if (state == PUMP_RECONNECTING && chat_session_) {
    chat_session_->SetConnected(false);
  }
}

void Client::OnPumpStateChanged(PumpState state) {
  Info() << "pumpstate changed " << state << ",logout " << logging_out_;
  if (app_list_ && state == PUMP_ONLINE) {
    // Belongs in this half of the change, because GetSelfUid answers only once the pump reports
    // online.
    app_list_->SetUser(GetSelfUid(), talk_pump_->GetSessionTicket());
  } else if (app_list_ && state == PUMP_CLOSED) {
    app_list_->SetUser("", "");
  }
  SignalStateChanged(state);
  if (state != PUMP_CLOSED) {
    return;
  }
  // The flag tells a wanted end from a lost connection: the first frees the account's session, the
  // second keeps it and plans a new log-in.
  if (logging_out_) {
    if (notify_session_) {
      notify_session_->CloseHosts();
    }
    EndAccountSession();
    logging_out_ = false;
  } else {
    ScheduleReconnect(talk_pump_->GetLastError().first);
  }
  // A quit sets logging_out_ as well, so the account's session has been torn down and its records
  // written before this point.
  if (quit_pending_) {
    quit_pending_ = false;
    talk_pump_->StopTalkThread();
    // The windows may be what asked to quit (the instance window's control channel or tray
    // menu, a menu of the main window): they go once the event being handled has returned, the
    // main window out of sight at once.
    if (main_window_) {
      main_window_->Hide();
    }
    QTimer::singleShot(0, &timer_owner_, [this] { EndQuit(); });
  }
}

void Client::EndQuit() {
  main_window_.reset();
  instance_window_.reset();
  // Not quit(): that asks every window to close again, and one that stays open on the request
  // (a chat dock) would keep the program running after the user chose to quit.
  QCoreApplication::exit(0);
}

void Client::EndAccountSession() {
  // Also drops a log-in still waiting on kLoginDelayTimer or kReloginTimer, which would otherwise
  // start a new session after the end of this one.
  scheduler_->KillAll();
  // The refusal to ask for these cards lasts for one log-in only.
  oversize_vcards_.clear();
  chat_session_.reset();
  if (organization_) {
    organization_->Reset();  // the room was the session's
  }
  if (notify_session_) {
    notify_session_->ClearAccountState();
  }
  EndFeedSession();
  feed_stream_.reset();
  // As in the destructor, feed session and contact lists let go before the data manager is freed.
  DetachContactLists();
  if (data_manager_) {
    data_manager_->FlushIfDirty();
    data_manager_.reset();
  }
  ResetSocialSession();
}

// The REST client, the two singletons and the token outlive an account's session, so they have to
// be cleared by hand when the account goes.
void Client::ResetSocialSession() {
  rest_client_->Reset();
  kerv::FBDataManager::Instance().Reset();
  kerv::FBUserConfigInfo::Instance().ClearAccessToken();
  access_token_ = jwbase::SecretString();
}

// With an account's data loaded any error allows another try. Without it only a background run may
// try again, and not after ERROR_AUTH.
bool Client::MayRelogin(int last_error) const {
  return data_manager_ || (jwbase::AppConfig().GetBool("run.background") &&
                           last_error != net::XmppEngine::ERROR_AUTH);
}

// Without a network nothing is planned; OnNetworkChanged logs in when the network returns.
void Client::ScheduleReconnect(int last_error) {
  if (!NetworkPresent() || !MayRelogin(last_error)) {
    return;
  }
  // Each failure moves backoff_ one step on, and the random number varies the delay derived from
  // it. GotSignon sets it back.
  backoff_ = NextBackoff(backoff_);
  const int delay = ReconnectDelayMs(backoff_, parts_.random());
  if (IsComplete(login_)) {
    Info() << "relogin after " << delay << " ms";
    // Carries its own copy of the log-in data, because LogIn assigns to login_.
    scheduler_->Set(kReloginTimer, delay, [this, login = login_] { (void)LogIn(login); });
  }
  if (chat_session_) {
    chat_session_->SetConnected(false);
  }
}

void Client::OnNetworkChanged(bool present) {
  Info() << "[Network] network card is " << (present ? 1 : 0);
  // A network report can arrive while connected, while a log-out is running or before anyone has
  // logged in, so each of these is ruled out. LogIn then cancels a re-log-in already planned.
  if (present && !quit_pending_ && !logging_out_ && GetPumpState() == PUMP_CLOSED &&
      MayRelogin(talk_pump_->GetLastError().first) && IsComplete(login_)) {
    (void)LogIn(login_);
  }
}

// --- Log-out and quit ---

bool Client::ConfirmCloseWindows() {
  // An open status window holds a status not yet published.
  if ((chat_session_ && chat_session_->HasOpenWindows()) || HasPhotoDownloads() ||
      StatusWndMgr::Instance().window() != nullptr) {
    // The prompt lets events through while it is open, so a second log-out or quit can arrive
    // meanwhile. It is refused instead of opening a second prompt.
    if (confirm_guard_) {
      return false;
    }
    confirm_guard_ = true;
    const bool yes = parts_.prompt_yes_no(GetTopWindow(), appdata::Translate(kLogoutPromptKey));
    confirm_guard_ = false;
    if (!yes) {
      return false;
    }
  }
  return true;
}

void Client::SaveConfigs() {
  GetUserConfig().Save();
  jwbase::AppConfig().Save();
}

// Returns false only when the user keeps the windows open, and nothing has been changed then. True
// may come back before the session has ended: with a connection open, OnPumpStateChanged ends it
// later.
bool Client::Logout() {
  if (!ConfirmCloseWindows()) {
    Info() << "user manual logout , than cancel logout";
    return false;
  }
  // An open status window and the comments it left waiting were this account's.
  StatusWndMgr::Instance().Detach(status_window_client_.get());
  logout_timer_.restart();
  logging_out_ = true;
  ClosePhotoWindows(/*downloads=*/GetPumpState() == PUMP_ONLINE);
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  if (main_window_) {
    const QRect rect = main_window_->Geometry();
    config.SetValue("main.pos-top", rect.top());
    // QRect's bottom() and right() name the last pixel inside, so one is added to store the outer
    // edge. A window at left 100 and 300 wide has right() 399, and 400 is stored.
    config.SetValue("main.pos-bottom", rect.bottom() + 1);
    config.SetValue("main.pos-left", rect.left());
    config.SetValue("main.pos-right", rect.right() + 1);
  }
  // The queues are written while the user's settings are still in force: "chat.no-save-history"
  // and the blocking rules are the account's own.
  FlushPendingMessages();
  SaveConfigs();
  ForgetSkinChoice();
  // Comes after SaveConfigs, which still needs the user's values.
  GetUserConfig().Reset(false);
  int64_t login_time = 0;
  if (config.GetInt64("main.login-time", login_time) && login_time != 0) {
    config.SetValue("main.login-time", 0);
  }
  // A log-out alone must not end the program when the closed state arrives.
  quit_pending_ = false;
  config.SetValue("run.call-login", false);
  Info() << "call Disconnect";
  // Read before AbortLogin, which may change it; the test below asks whether there was a
  // connection to close.
  const PumpState state = GetPumpState();
  talk_pump_->AbortLogin();
  CloseDialogs();
  if (main_window_) {
    main_window_->ShowLoginPanel();
  }
  if (state == PUMP_CLOSED || state == PUMP_NONE) {
    // No connection to close, so no state change will end the log-out: end it here, before a
    // pending re-log-in could sign the user on again.
    OnPumpStateChange(PUMP_CLOSED);
    OnPumpStateChanged(PUMP_CLOSED);
  }
  return true;
}

// Does nothing if the user declines the prompt. Otherwise it starts the shutdown, and EndQuit
// leaves the event loop once the closed state has been handled.
void Client::Quit() {
  if (!ConfirmCloseWindows()) {
    return;
  }
  StatusWndMgr::Instance().Detach(status_window_client_.get());
  auto_update_.reset();
  SaveConfigs();
  FlushPendingMessages();
  ClosePhotoWindows(/*downloads=*/true);
  Info() << "Do Quit";
  // Both flags are needed: logging_out_ makes OnPumpStateChanged free the session rather than
  // reconnect, and quit_pending_ makes it go on to EndQuit. They are set before the pump is told
  // to stop.
  quit_pending_ = true;
  logging_out_ = true;
  SignalQuitting();
  // Stopped so that a returning network cannot begin a log-in during the quit.
  if (network_) {
    network_->Stop();
  }
  const PumpState state = GetPumpState();
  // As in Logout, a pump that is not connected will report no closed state, so it is delivered by
  // hand.
  if (state != PUMP_CLOSED && state != PUMP_NONE) {
    talk_pump_->AbortLogin();
  } else {
    OnPumpStateChanged(PUMP_CLOSED);
  }
  if (UpdateDiagnosisFlags(jwbase::AppConfig(), NowSeconds())) {
    net::LogLine(net::LogSeverity::kVerbose) << "clear log after report diagnose";
  }
  CloseDialogs();
}

void Client::SaveForShutdown() {
  SaveConfigs();
  FlushPendingMessages();
  // Written, not freed: the windows paint the records until the event loop ends, and a desktop
  // session may go on after asking to save. The Client's destruction frees them in order.
  if (data_manager_ && data_manager_->IsDirty()) {
    (void)data_manager_->Flush();
  }
}

void Client::CloseDialogs() {
  // Asked by class name, because a bare QCoreApplication has no widgets and so no dialogs to
  // close.
  if (QCoreApplication::instance() != nullptr &&
      QCoreApplication::instance()->inherits("QApplication")) {
    jwbase::CloseThreadDialogs();
  }
}

// Handles word from another process about this log-in, and GotSignon's own failure to take the uid
// mutex. Without a live connection the user is logged out without a message; otherwise the main
// window says why.
void Client::OnGotMPServerQuitCmd(int code) {
  const PumpState state = GetPumpState();
  Info() << "In OnGotMPServerQuitCmd msg: " << code << ", pump state: " << state;
  if (state == PUMP_CLOSED || state == PUMP_NONE || state == PUMP_RECONNECTING) {
    (void)Logout();
    return;
  }
  ShowMainWindow();
  const std::string text =
      appdata::Translate(code == jwbase::MP_LOGGING_IN ? "You are logging in"
                                                       : "You have been logged in") +
      " " + login_.name + appdata::Translate(", can not login while you are already logged in.");
  if (main_window_) {
    main_window_->ShowLoginMessage(text);
  }
  Info() << "login refused: " << text;
  (void)Logout();
}

// --- Routing ---

void Client::OnPresence(const net::Status& presence) {
  if (presence.jid.node() == "gotpresence") {  // the pump's marker: the blocked list is in
    RequestFriendsStatus();
    return;
  }
  jwbase::TraceEvent("presence");
  if (!data_manager_) {
    return;
  }
  Buddy* buddy = data_manager_->FindBuddy(presence.jid.BareJid());
  if (buddy == nullptr) {
    // Presences can overtake the roster, so those from senders not yet known wait for OnRoster.
    // Once the roster is in, or the list is full, they are dropped.
    if (RosterPending() && presences_before_roster_.size() < kPresencesBeforeRosterLimit) {
      presences_before_roster_.push_back(presence);
    }
    return;
  }
  // The changes go into a copy and reach the record through UpdateBuddy. The record itself must
  // still show the old resources when ShouldNotifyOnline looks at it below.
  Buddy copy;
  static_cast<BuddyValues&>(copy) = *buddy;
  copy.jid = presence.jid.BareJid();
  // A presence without a status leaves the old text alone, while one with an empty status clears
  // it.
  if (presence.status_present) {
    copy.SetStatusText(presence.status);
    copy.richstatus = presence.rich_status;
  }
  // An empty photo means that none was sent, so it does not erase the known one.
  if (!presence.photo.empty()) {
    copy.photo = presence.photo;
  }
  // The own account's other resources (a phone, a room) count as presences too; only the echo
  // of this session's own presence does not.
  const bool self = buddy == data_manager_->GetSelf();
  if (!self || presence.jid.Str() != own_full_jid_) {
    if (!self && ShouldNotifyOnline(*buddy, presence)) {
      if (notify_session_) {
        notify_session_->AddFriendOnline(copy.jid.Str());
      }
      UserConfigManager& config = GetUserConfig();
      if (config.GetBool("sound.enable")) {
        play_sound_(config.GetString("sound.online"));
      }
    }
    copy.UpdateResource(presence);
    copy.jid = presence.jid.BareJid();
  }
  data_manager_->UpdateBuddy(copy);
}

// The second test is needed because OnRoster clears kRosterDue even for a failed answer; until the
// retry succeeds the roster is still to come.
bool Client::RosterPending() const { return (flags_ & kRosterDue) != 0 || roster_retry_ != 0; }

void Client::ApplyPresencesBeforeRoster() {
  std::vector<net::Status> waiting;
  // The list is emptied before the replay, because OnPresence may append to
  // presences_before_roster_ and would disturb a loop running over it.
  waiting.swap(presences_before_roster_);
  for (const net::Status& presence : waiting) {
    OnPresence(presence);  // a presence of someone the roster does not hold is dropped now
  }
}

// The connection is lost: no presence of its session holds any more, the user's other
// resources' neither; the next session's presences rebuild them. The user's own show stays,
// for the sign-on sends it again.
void Client::ForgetPresences() {
  if (!data_manager_) {
    return;
  }
  const Buddy* self = data_manager_->GetSelf();
  for (Buddy* buddy : data_manager_->GetBuddies()) {
    if (!buddy->HasResources()) {
      continue;
    }
    Buddy copy;
    static_cast<BuddyValues&>(copy) = *buddy;
    std::erase_if(copy.resources, [&](const auto& entry) {
      return buddy != self || !entry.first.empty();  // the own show has no resource name
    });
    // Records that lost nothing are not updated. An own record holding only the unnamed entry
    // stays at one and is skipped; with a phone beside it, it goes from two to one and is updated.
    if (copy.resources.size() != buddy->resources.size()) {
      data_manager_->UpdateBuddy(copy);
    }
  }
}

// A friend-online toast: only once the sign-on has settled (the first presences of a session
// are no news), only for a friend's first available resource, and not while the user blocks
// these toasts or is in quiet mode.
bool Client::ShouldNotifyOnline(const Buddy& buddy, const net::Status& presence) {
  if (!presence.available || presence.show <= net::Status::kShowInvisible || buddy.HasResources() ||
      !signon_settled_) {
    return false;
  }
  UserConfigManager& config = GetUserConfig();
  return !config.GetBool("notify.block-im-friend-online") && !config.GetBool("quiet.enable") &&
         data_manager_->IsFriend(&buddy);
}

// Merges the server's list into the loaded records: known contacts are updated, new ones added,
// and those no longer listed become strangers. A failed answer leaves the records untouched.
void Client::OnRoster(const RosterResult& result) {
  jwbase::TraceEvent("roster", static_cast<int64_t>(result.first.size()));
  flags_ &= ~kRosterDue;
  if (!data_manager_) {
    return;
  }
  const auto& [items, failed] = result;
  if (failed) {
    if (roster_retry_ == 0) {
      // The own record counts as one, so more than one means that contacts were loaded. The retry
      // then comes after 30 seconds, with an empty list after 300. While roster_retry_ is set, a
      // further failure arms no other timer.
      const bool has_buddies = data_manager_->GetBuddies().size() > 1;
      roster_retry_ = has_buddies ? 1 : 2;
      scheduler_->Set(kRosterRetryTimer, has_buddies ? 30000 : 300000, [this] { RequestRoster(); });
    }
    return;
  }
  talk_pump_->PostToTalkThread(MSG_BLOCKED_LIST);
  std::set<const Buddy*> touched;
  for (const Roster& item : items) {
    Buddy record(item.jid.BareJid());
    record.name = item.name;
    record.photo = item.photo;
    record.vip = item.vip;
    Buddy* buddy = data_manager_->FindBuddy(item.jid.BareJid());
    if (buddy != nullptr) {
      // A known contact takes only name and groups from the roster; its photo and vip flag are
      // brought up to date by OnVCard.
      buddy->UpdateName(item.name);
      data_manager_->SetBuddyGroups(buddy, item.groups);
    } else {
      buddy = data_manager_->AddBuddy(record, item.groups);
    }
    touched.insert(buddy);
  }
  for (Buddy* buddy : data_manager_->GetBuddies()) {
    // A loaded contact missing from the roster is no longer a friend, but the record is kept among
    // the strangers. The own record is exempt because it need not appear in the roster.
    if (touched.count(buddy) == 0 && buddy != data_manager_->GetSelf() &&
        !data_manager_->IsStranger(buddy)) {
      data_manager_->MoveToStrangers(buddy);
    }
  }
  // Must be zero before the replay, or RosterPending would put the presences of unknown senders
  // back on the waiting list.
  roster_retry_ = 0;
  ApplyPresencesBeforeRoster();
  SignalRosterLoaded();
  talk_pump_->PostToTalkThread(MSG_APPLY_COUNT);
  EnterOrganizationRoom();
  // Does nothing if the 60 second timer has already made the query.
  QueryFeed();
  // Sets the settling time again from the roster on, so that the first presences, replayed ones
  // included, raise no friend-online notices.
  scheduler_->Set(kSettledTimer, 60000, [this] { MarkSignOnSettled(); });
}

void Client::OnBlockList(const std::vector<net::Jid>& jids) {
  if (!data_manager_) {
    return;
  }
  const std::string self = GetSelfUid();
  for (const net::Jid& jid : jids) {
    // The user's own jid is kept out of the blacklist group even if the server lists it.
    if (jid.node() != self) {
      data_manager_->EnsureBuddyInGroup(jid.BareJid(), kBlacklistGroup);
    }
  }
}

void Client::OnVCard(const Roster& card) {
  if (!data_manager_) {
    return;
  }
  Buddy* buddy = data_manager_->FindBuddy(card.jid.BareJid());
  if (buddy == nullptr) {
    return;
  }
  Buddy copy;
  static_cast<BuddyValues&>(copy) = *buddy;
  copy.UpdateName(card.name);
  copy.SetStatusText(card.status);
  copy.photo = card.photo;
  copy.vip = card.vip;
  copy.richstatus = card.rich_status;
  // The time of arrival serves as the version, against which RefreshVCardIfStale measures age.
  // Clearing the query stamp allows the next request.
  copy.version = NowSeconds();
  copy.StampQuery(false);
  data_manager_->UpdateBuddy(copy);
}

// Sends at most one request per contact at a time: the stamp set here holds until OnVCard or
// OnVCardTooLarge clears it. Null is accepted, so callers may pass GetSelf() unchecked.
void Client::RequestVCard(Buddy* buddy) {
  if (buddy == nullptr || buddy->IsQueryPending()) {
    return;
  }
  if (oversize_vcards_.count(buddy->jid.BareJid().Str()) != 0) {
    Info() << "vCard of " << buddy->jid.BareJid().Str()
           << " not asked: its answer was too large for the stream in this log-in";
    return;
  }
  buddy->StampQuery(true);
  talk_pump_->PostPumpData(std::make_unique<vCardData>(buddy->jid.BareJid()));
}

// The answer closed the stream; asked again at the next sign-on it would close it again.
void Client::OnVCardTooLarge(const net::Jid& jid) {
  Info() << "the vCard of " << jid.BareJid().Str()
         << " is larger than the stream takes: not asked again until log-out";
  oversize_vcards_.insert(jid.BareJid().Str());
  if (data_manager_) {
    if (Buddy* buddy = data_manager_->FindBuddy(jid.BareJid())) {
      buddy->StampQuery(false);
    }
  }
}

bool Client::RefreshVCardIfStale(Buddy* buddy) {
  if (buddy == nullptr) {
    return false;
  }
  const int64_t now = NowSeconds();
  // At 100000 seconds the versions 56800 to 100000 are fresh and 56799 is not. A version later
  // than now, as after the clock was set back, counts as stale too.
  if (buddy->version >= now - kVCardFreshSeconds && buddy->version <= now) {
    return true;
  }
  RequestVCard(buddy);
  return false;
}

bool Client::CheckApiError(const std::string& reply) {
  // The namespace has to be written out: inside the member the bare name would find the member
  // itself.
  return jwtalk::CheckApiError(reply, [](int code) {
    jwbase::StatToolWithTimeEx& stat = jwbase::GetStatTool();
    stat.SetParam("apierrorcode", code);
    stat.Report();
  });
}

void Client::OnSubscriptionList(const std::vector<Roster>& items) {
  if (!data_manager_) {
    return;
  }
  for (const Roster& item : items) {
    Buddy* buddy = data_manager_->FindBuddy(item.jid.BareJid());
    // A push about someone without a record is ignored; only OnRoster and OnSubscriptionRequest
    // add contacts.
    if (buddy == nullptr) {
      continue;
    }
    if (item.operation == Roster::kPresent) {
      data_manager_->SetBuddyGroups(buddy, item.groups);
    } else if (item.operation == Roster::kRemoved) {
      data_manager_->MoveToStrangers(buddy);
    }
  }
}

void Client::OnSubscriptionRequest(const Roster& item) {
  if (!data_manager_) {
    return;
  }
  // The sender of a request is often unknown, so a record is made here to hold the name and photo.
  Buddy* buddy = data_manager_->GetOrCreateBuddy(item.jid.BareJid());
  if (buddy == nullptr) {
    return;
  }
  Buddy copy;
  static_cast<BuddyValues&>(copy) = *buddy;
  copy.UpdateName(item.name);
  if (!item.photo.empty()) {
    copy.photo = item.photo;
  }
  data_manager_->UpdateBuddy(copy);
  if (item.operation == Roster::kSubscribe &&
      !GetUserConfig().GetBool("notify.block-im-friend-request") && notify_session_) {
    notify_session_->AddFriendRequest(item.jid.BareJid().Str());
  }
}

// Groups are stored with their members, so a rename is sent as one roster item per member and the
// local records are not touched here; OnSubscriptionList changes them when the server pushes the
// items back.
void Client::RenameGroup(const std::string& group, const std::string& new_name) {
  if (!data_manager_ || IsSystemGroup(group)) {
    return;
  }
  const Group* found = data_manager_->FindGroup(group);
  if (found == nullptr) {
    return;
  }
  // An empty group has no member to carry the name to the server, so it is renamed locally at
  // once.
  if (found->members.empty()) {
    data_manager_->RenameGroup(group, new_name);
    return;
  }
  for (const Buddy* member : found->GetMembers()) {
    Roster item = Roster::RosterFor(member->jid, Roster::kPresent);
    item.name = member->GetDisplayName();
    // The item must name every group of the member, since the list replaces the old one. For
    // someone in Work and Golf, renaming Work to Office sends Office and Golf.
    for (const Group* of : data_manager_->GetGroupsOfBuddy(member)) {
      item.groups.push_back(of->name == group ? new_name : of->name);
    }
    talk_pump_->PostRoster(MSG_SEND_SUBSCRIPTION, item);
  }
}

void Client::RequestRoster() { talk_pump_->PostToTalkThread(MSG_ROSTER); }

void Client::QueryFeed() {
  Info() << "QueryFeed Called s...";
  if ((flags_ & kFeedQueryDue) == 0) {
    return;
  }
  flags_ &= ~kFeedQueryDue;
  // Without a feed session the query starts from id 0.
  const int64_t since = feed_session_ ? feed_session_->NewestFeedId() : 0;
  // A new stream per request: the post-backs of an earlier one keep their own.
  feed_stream_ = std::make_shared<FeedStream>(since);
  // Connected before the request is posted, so that no answer can come too early.
  if (feed_session_) {
    feed_session_->ConnectFeedStream(*feed_stream_);
  }
  talk_pump_->PostPumpData(std::make_unique<FeedData>(feed_stream_, since, 0,
                                                      net::Thread::Current(), talk_pump_.get()));
  Info() << "QueryFeed Called d...";
}

void Client::SetPresence(int show, int priority) {
  if (!data_manager_ || data_manager_->GetSelf() == nullptr) {
    return;
  }
  net::Status status;
  status.jid = data_manager_->GetSelf()->jid.BareJid();
  status.show = show;
  status.priority = priority;
  // A show of 0 or less is sent as unavailable.
  status.available = show > 0;
  status.client_version = "1.127";
  status.orgver = jwbase::AppConfig().GetString("main.version");
  status.subver = jwbase::AppConfig().GetString("main.subver");
  status.capabilities_present = true;
  talk_pump_->PostToTalkThread(MSG_PRESENCE_OUT,
                               std::make_unique<net::TypedMessageData<net::Status>>(status));
  // The own record is changed at once, because OnPresence leaves out the server's echo. The jid in
  // status is bare, so this becomes the entry without a resource name, the one ForgetPresences
  // keeps.
  Buddy copy;
  static_cast<BuddyValues&>(copy) = *data_manager_->GetSelf();
  copy.UpdateResource(status);
  data_manager_->UpdateBuddy(copy);
}

void Client::SetStatusText(const std::string& text) {
  if (!data_manager_ || data_manager_->GetSelf() == nullptr) {
    return;
  }
  const Buddy* self = data_manager_->GetSelf();
  net::Status status;
  status.jid = self->jid.BareJid();
  // The current show is sent along, so that a new text does not change whether the user appears
  // online or away.
  status.show = self->GetShow();
  status.available = status.show > 0;
  status.status_present = true;
  // Cut in UTF-16 units, not bytes or characters: an emoji outside the basic plane uses two of the
  // 140. The sent text and the one stored below are the same shortened one.
  status.status = ui::WideToUtf8(ui::Utf16Left(ui::Utf8ToWide(text), kStatusTextLimit));
  talk_pump_->PostToTalkThread(MSG_PRESENCE_OUT,
                               std::make_unique<net::TypedMessageData<net::Status>>(status));
  // The own record shows the new text from now on; its rich form was the old status's.
  Buddy copy = *self;
  copy.SetStatusText(status.status);
  copy.richstatus.clear();
  data_manager_->UpdateBuddy(copy);
}

void Client::OnSaveTimer() { SaveConfigs(); }

// The registry key marks that the setting is off: true removes it, false writes it as 1 under the
// prefix and the uid. A failure is only logged.
void Client::SetComLogin(bool value, const std::string& uid) {
  GetUserConfig().SetUserValue("main.com-login-update", true);
  platform::Registry registry(platform::Registry::DefaultPath());
  const std::string key = kComLoginKey + uid;
  if (value ? !registry.Remove(key) : !registry.Set(key, "1")) {
    net::LogLine(net::LogSeverity::kWarning) << "log-in marker not written for " << uid;
  }
}

void Client::OnUserConfigChanged(const std::string& key, const std::string& value) {
  // The marker belongs to the user whose settings changed, which is not yet the log-in's
  // account while CheckStart selects the user.
  if (!user_config_ || user_config_->Uid() == -1) {
    return;
  }
  // Keys are compared whole, so a change of main.com-login-update, which SetComLogin writes
  // itself, does not lead back here.
  if (key == user_config_->MakeKey("main.com-login")) {
    SetComLogin(value == "1" || value == "true", std::to_string(user_config_->Uid()));
  } else if (key == user_config_->MakeKey("quiet.enable") ||
             key == user_config_->MakeKey("quiet.interval")) {
    ArmQuietSummary();
  } else if (key == user_config_->MakeKey("notify.noinput_timeout") ||
             key == user_config_->MakeKey("notify.noinput_timeout_min")) {
    // Stays 0 when the user has no value stored.
    int minutes = 0;
    (void)user_config_->GetUserValue("notify.noinput_timeout_min", minutes);
    SetNoInputTimeout(user_config_->GetBool("notify.noinput_timeout"), minutes);
  }
  int hot_key = 0;
  if (instance_window_ && user_config_ && key == user_config_->MakeKey("main.hot-key") &&
      jwapi::ParseDecimal(value, hot_key)) {
    instance_window_->SetMainHotKey(hot_key, /*report=*/false);
  }
}

// --- Pending messages ---

void Client::QueuePendingMessage(const std::string& jid, const Message& message) {
  pending_messages_[jid].push_back(message);
  SignalPendingMessages();
}

// A queue is created only together with its first message, so an existing key means that something
// is waiting.
bool Client::HasPendingMessages(const std::string& jid) const {
  return pending_messages_.count(jid) != 0;
}

// Moves waiting messages into the history, subject to the account's settings, and then empties the
// queues. It has to run before the data manager is freed, for without one the messages are
// discarded.
void Client::FlushPendingMessages() {
  if (data_manager_) {
    UserConfigManager& config = GetUserConfig();
    const bool no_history = config.GetBool("chat.no-save-history");
    const bool block_stranger = config.GetBool("chat.block-stranger");
    const bool save_blocked = config.GetBool("chat.save-block-message");
    for (const auto& [jid, messages] : pending_messages_) {
      for (const Message& message : messages) {
        // A stranger's chat message under the block goes to the history only if the user keeps
        // both history and blocked messages. It skips the preparation and counting below in either
        // case.
        if (message.type == Message::kChat && block_stranger && !message.body.empty() &&
            data_manager_->IsStrangerJid(message.from)) {
          if (!no_history && save_blocked) {
            data_manager_->AddHistory(message);
          }
          continue;
        }
        const bool group = message.type == Message::kGroupChat;
        if (group) {
          Info() << "groupchat message : " << message.body;
        }
        // A message the history does not keep is passed over; the rest of the queues still
        // reach the history.
        Message stored = message;
        if (chat_session_ && !chat_session_->PrepareQueuedForHistory(stored)) {
          continue;
        }
        if (message.body.empty() || no_history) {
          continue;
        }
        if (!message.stored) {  // else written when it arrived
          data_manager_->AddHistory(stored);
        }
        const std::string room = message.from.node();
        // Only rooms with this switch on are counted. A room without a stored number starts from 0
        // and gets 1; a message already stored at its arrival still counts.
        if (group && jwbase::AppConfig().GetBool("muc.ismsgnumb-" + room)) {
          int64_t unseen = 0;
          (void)jwbase::AppConfig().GetInt64("muc.msgnumb-" + room, unseen);
          jwbase::AppConfig().SetValue("muc.msgnumb-" + room, unseen + 1);
        }
      }
    }
  }
  pending_messages_.clear();
  // Sent after the clearing, so that listeners who ask HasPendingMessages get false.
  SignalPendingMessages();
}

}  // namespace jwtalk
