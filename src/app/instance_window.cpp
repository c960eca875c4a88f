/*
 * Runs the program's invisible one-pixel window, which stands for the instance on the desktop:
 * tray icon, global hot keys, skin, session lock, full-screen polling and the channel through
 * which other processes reach it. Init sets these up in a fixed order, and afterwards events
 * arrive from timers, callbacks and signals and mostly end in calls on the client. UpdateTitle is
 * the central place for the tray's look; it works out tip and picture from the current state, so
 * whoever changes that state just calls it again.
 */
#include "app/instance_window.h"

#include "app/client.h"
#include "appdata/app_images.h"
#include "appdata/translation_catalogue.h"
#include "base/jwapi/decimal_text.h"
#include "config/config_impl.h"
#include "ctrls/prompt.h"
#include "ctrls/tray_icon.h"
#include "net/logging.h"
#include "net/status.h"
#include "platform/fullscreen_monitor.h"
#include "platform/global_hot_keys.h"
#include "platform/message_channel.h"
#include "platform/program_path.h"
#include "platform/session_lock_monitor.h"  // after the sigslot users: Qt's keywords
#include "skin/bind/skin_setup.h"
#include "skin/skin_loading.h"
#include "skin/skin_package.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "talk/talk_pump.h"
#include "ui/key_codes.h"
#include "ui/qtf.h"
#include "ui/time_callback.h"

#include <QDBusConnection>
#include <QFont>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <fstream>

namespace jwtalk {
namespace {

constexpr int kTrayRetryMs = 2000;
constexpr int kTrayRetryTimer = 1;
constexpr int kFullScreenTimer = 2;
// At 2000 ms apart, 120 retries cover about four minutes.
constexpr int kTrayRetries = 120;
constexpr int kBlinkSteps = 7;
constexpr int kBlinkIntervalMs = -500;  // repeating
constexpr int kFullScreenPollMs = 2000;

// Shared by the whole process and never reset: a desktop without a tray is asked 120 times.
int tray_retry_count = 0;

// Joins the toolkit's tray icon to the InstanceTray callbacks. The owner sets those after
// construction, so each is tested when its event arrives and not when it is connected. Single and
// double clicks count alike.
class DesktopTray : public InstanceTray {
 public:
  DesktopTray() {
    icon_.WhenLeftDown = [this] { Click(); };
    icon_.WhenLeftDouble = [this] { Click(); };
    icon_.WhenBalloonClick = [this] {
      if (WhenBalloonClick) {
        WhenBalloonClick();
      }
    };
    icon_.WhenBar = [this](QMenu& menu) {
      if (WhenMenu) {
        WhenMenu(menu);
      }
    };
  }
  bool Show(bool show) override { return icon_.Show(show); }
  void SetIcon(const QImage& icon) override { icon_.SetIcon(icon); }
  void SetTip(const QString& tip) override { icon_.SetTip(tip); }
  void ShowBalloon(const QString& title, const QString& text, int timeout_s) override {
    icon_.ShowBalloon(title, text, /*info_flags=*/1, timeout_s);
  }

 private:
  void Click() {
    if (WhenClick) {
      WhenClick();
    }
  }
  ctrls::TrayIcon icon_;
};

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace

std::unique_ptr<InstanceTray> MakeDesktopTray() { return std::make_unique<DesktopTray>(); }

// The window is complete only after Init, which is why it is made here and not by the constructor
// alone.
std::unique_ptr<InstanceWindowPort> MakeInstanceWindow(Client& client) {
  auto window = std::make_unique<InstanceWindow>(client);
  (void)window->Init();
  return window;
}

InstanceWindow::InstanceWindow(Client& client, Options options)
    : client_(client), options_(std::move(options)) {
  setGeometry(0, 0, 1, 1);
  // Connected here and not in Init, so state changes are followed from the start; UpdateTitle does
  // nothing while there is no tray.
  if (TalkPump* pump = client_.GetTalkPump()) {
    pump->SignalStateChanged.connect(this, &InstanceWindow::OnPumpStateChanged);
  }
}

InstanceWindow::~InstanceWindow() {
  // The timer callbacks hold a plain pointer to this window, so they are stopped before the
  // members they use are taken down.
  ui::KillAllTimeCallbacks(this);
  blink_.Stop(false);
  tray_.reset();
  // The published name goes with this instance, unless a newer one has taken it.
  if (control_) {
    // The file is read back and removed only if it still holds this window's handle; otherwise
    // closing an old instance would make a newer one unreachable.
    std::ifstream in(ControlChannelFile());
    platform::WindowHandle named = 0;
    if (in >> named && named == control_->handle()) {
      std::error_code ignored;
      std::filesystem::remove(ControlChannelFile(), ignored);
    }
  }
}

std::filesystem::path InstanceWindow::ControlChannelFile() {
  return platform::MessageChannelFolder() / "kerv.instance";
}

// The hash is 32-bit FNV-1a. Its remainder is at most 0x3FFF, so the sum stays between 0xC000 and
// 0xFFFF. Sender and receiver agree only as long as both hash the same name.
uint32_t InstanceWindow::ControlMessage() {
  // A registered message: a number of the range 0xC000-0xFFFF that every process derives from
  // the name "jwtalk.control" alike.
  uint32_t hash = 2166136261u;
  for (const char c : std::string_view("jwtalk.control")) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return 0xC000u + hash % 0x4000u;
}

bool InstanceWindow::Init() {
  QFont standard(QStringLiteral("Tahoma"));
  standard.setPixelSize(12);
  QGuiApplication::setFont(standard);

  jwbase::ConfigImpl& config = jwbase::AppConfig();
  const std::filesystem::path skins = options_.skins_folder.empty()
                                          ? platform::ProgramFilePath().parent_path() / "skins"
                                          : options_.skins_folder;
  const std::string name = config.GetString("main.skin");
  const std::vector<std::string> known = skin::ListSkins(skins.string());
  // A skin that is no longer in the folder is replaced in the settings as well. SwitchSkin would
  // refuse the name and keep the current skin, and at start-up none has been loaded by this window
  // yet.
  if (name != "default" && std::find(known.begin(), known.end(), name) == known.end()) {
    config.SetValue("main.skin", "default");
  }
  SwitchSkin(config.GetString("main.skin"));

  if (tray_wanted_ && !config.GetBool("main.no-trayicon")) {
    // ShowTrayIcon returns at once when the wish equals tray_wanted_, so without this reset the
    // call below would do nothing.
    tray_wanted_ = false;  // shown afresh
    ShowTrayIcon(true);
  }
  // Must come before SetClipHotKey, which is ignored while hot_keys_ is null.
  hot_keys_ = std::make_unique<platform::GlobalHotKeys>();
  hot_keys_->WhenHotKey = [this](int id) { OnHotKey(id); };
  int64_t clip_key = 0;
  // Zero stands for no key, and then nothing is registered. A key that is already taken at
  // start-up is not reported to the user.
  if (config.GetInt64("main.clip-srceen-key", clip_key) && clip_key != 0) {
    SetClipHotKey(static_cast<int>(clip_key), /*report=*/false);
  }
  if (config.GetBool("main.allow-hotkey-crash")) {
    (void)hot_keys_->Register(kCrashHotKey,
                              platform::GlobalHotKeys::kWin | platform::GlobalHotKeys::kShift, 'X');
  }
  if (!config.GetBool("main.no-lock-check")) {
    lock_monitor_ = options_.lock_monitor
                        ? options_.lock_monitor()
                        : std::make_unique<platform::SessionLockMonitor>(
                              QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    lock_monitor_->WhenLockChanged = [this](bool locked) { OnSessionLock(locked); };
    if (!lock_monitor_->Start()) {
      lock_monitor_.reset();  // no lock handling, nothing to report
    }
  }
  // Connected only after the stored settings have been applied, so the correction of "main.skin"
  // above does not switch the skin a second time.
  config.changed.connect(this, &InstanceWindow::OnConfigChanged);
  PublishControlChannel();

  if (!options_.fullscreen_probe) {
    fullscreen_monitor_ = std::make_unique<platform::FullscreenMonitor>();
  }
  // PollFullScreen does not arm its timer again, so the interval is negative, the repeating form;
  // the tray retry uses a positive one and arms itself anew after each failure.
  ui::SetTimeCallback(
      this, -kFullScreenPollMs, [this] { PollFullScreen(); }, kFullScreenTimer);

  setWindowTitle(QStringLiteral("kerv.instance"));
  return true;
}

// Opens the channel and writes its handle to the file where other processes look for it. Without a
// channel the window works on, but cannot be reached from outside; a failure to publish the name
// is only logged too.
void InstanceWindow::PublishControlChannel() {
  control_ = platform::MessageChannel::Create();
  if (!control_) {
    net::LogLine(net::LogSeverity::kWarning) << "no control channel for the instance window";
    return;
  }
  // The notifier is a child of this window and is deleted with it. Messages with a number other
  // than ControlMessage() are answered with 0 and have no effect.
  auto* notifier = new QSocketNotifier(control_->fd(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    control_->Dispatch([this](const platform::ChannelMessage& message) -> uint32_t {
      return message.message == ControlMessage() ? OnControlMessage(message.wparam) : 0;
    });
  });
  // The newest instance wins: the name is replaced in one step. Only this user's processes
  // reach the folder.
  const std::filesystem::path file = ControlChannelFile();
  // The handle in the temporary name keeps two instances that start together from writing the same
  // file. It lies in the same folder as the target, so rename can swap it in whole and a reader
  // never sees a half-written number.
  const std::filesystem::path temporary = file.string() + "." + std::to_string(control_->handle());
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << control_->handle() << '\n';
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) {
    net::LogLine(net::LogSeverity::kWarning) << "instance name not published: " << error.message();
  }
}

uint32_t InstanceWindow::OnControlMessage(uint32_t wparam) {
  if (wparam == kShowMainWindow) {
    client_.ShowMainWindow();
  } else if (wparam == kQuit) {
    client_.Quit();
  }
  return 0;
}

void InstanceWindow::PollFullScreen() {
  const std::optional<bool> state = options_.fullscreen_probe
                                        ? options_.fullscreen_probe()
                                        : fullscreen_monitor_->IsForegroundFullScreen();
  // No answer means the state is unknown, and the last known one stays in force.
  if (state) {
    OnFullScreenNotice(*state);
  }
}

// The poll reports every two seconds, but listeners hear only of a change.
void InstanceWindow::OnFullScreenNotice(bool full_screen) {
  if (full_screen != full_screen_) {
    full_screen_ = full_screen;
    SignalFullScreen(full_screen);
  }
}

void InstanceWindow::OnConfigChanged(const std::string& key, const std::string& value) {
  if (key == "main.skin") {
    SwitchSkin(value);
  } else if (key == "main.clip-srceen-key") {
    int code = 0;
    // Text that is not a number leaves the registered key as it is.
    if (jwapi::ParseDecimal(value, code)) {
      SetClipHotKey(code, /*report=*/false);
    }
  }
}

void InstanceWindow::SetMainHotKey(int key, bool report) { SetHotKey(kMainHotKey, key, report); }

void InstanceWindow::SetClipHotKey(int key, bool report) { SetHotKey(kClipHotKey, key, report); }

// The old key is released first, so after a failed registration this id has no key at all rather
// than the former one. Only the modifiers found in the decoded key are passed on. With `report`
// false a failure passes silently, as it does at start-up and after a change of the settings.
void InstanceWindow::SetHotKey(int id, int key, bool report) {
  if (!hot_keys_) {
    return;  // before Init
  }
  hot_keys_->Unregister(id);
  const ui::HotKey decoded = ui::DecodeHotKey(static_cast<uint32_t>(key));
  unsigned modifiers = 0;
  if (decoded.ctrl) modifiers |= platform::GlobalHotKeys::kControl;
  if (decoded.shift) modifiers |= platform::GlobalHotKeys::kShift;
  if (decoded.alt) modifiers |= platform::GlobalHotKeys::kAlt;
  std::string reason;
  if (hot_keys_->Register(id, modifiers, decoded.virtual_key, &reason) || !report) {
    return;
  }
  // "&" breaks the prompt's line; the system's reason is text, not QTF.
  const QString qtf = QString::fromStdString(
      appdata::Translate("Hotkey registration failure&reason:") + ui::QtfEncode(reason));
  // The option takes the place of the real prompt when it is set; both get the same text, in which
  // the reason is already encoded.
  if (options_.prompt_ok) {
    options_.prompt_ok(client_.GetTopWindow(), qtf);
  } else {
    (void)ctrls::ShowPromptOK(client_.GetTopWindow(), qtf);
  }
}

void InstanceWindow::OnHotKey(int id) {
  switch (id) {
    case kMainHotKey:
      client_.ShowMainWindow();
      break;
    case kQuitHotKey:
      client_.Quit();
      break;
    case kClipHotKey:
      client_.StartScreenClip();
      break;
    case kCrashHotKey:
      // The setting is read again at the key press, since it may have been switched off after Init
      // registered the key.
      if (jwbase::AppConfig().GetBool("main.allow-hotkey-crash")) {
        // The crash test: a write through a null pointer that the optimiser must keep.
        int* volatile target = nullptr;
        *target = 0;
      }
      break;
    default:
      break;
  }
}

void InstanceWindow::SwitchSkin(const std::string& name) {
  if (name == "default") {
    if (options_.load_default_skin) {
      options_.load_default_skin();
    } else {
      skin::LoadBuiltInSkin();
    }
  } else {
    // Only a skin of the skins folder, by its listed name: never a path.
    const std::filesystem::path skins = options_.skins_folder.empty()
                                            ? platform::ProgramFilePath().parent_path() / "skins"
                                            : options_.skins_folder;
    const std::vector<std::string> known = skin::ListSkins(skins.string());
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      net::LogLine(net::LogSeverity::kWarning) << "no skin of that name, kept the current one";
      // Returns without UpdateTitle, because neither the skin nor its pictures have changed.
      return;
    }
    (void)skin::LoadSkinInfo((skins / name).string());
  }
  UpdateTitle();
}

// Acts only when the wish changes. Hiding deletes the icon, and showing makes a new one and
// connects it. If the desktop does not accept it yet, tray_ is kept, so tip and picture are
// already set when a retry succeeds.
void InstanceWindow::ShowTrayIcon(bool wanted) {
  if (wanted == tray_wanted_) {
    return;
  }
  tray_wanted_ = wanted;
  if (!wanted) {
    if (tray_) {
      tray_->Show(false);
      tray_.reset();
    }
    return;
  }
  if (!tray_) {
    tray_ = options_.tray ? options_.tray() : MakeDesktopTray();
    tray_->WhenClick = [this] { OnTrayClick(); };
    tray_->WhenMenu = [this](QMenu& menu) { OnTrayMenu(menu); };
    tray_->WhenBalloonClick = [this] {
      if (balloon_click_) {
        balloon_click_();
      }
    };
  }
  if (!tray_->Show(true)) {
    ui::SetTimeCallback(
        this, kTrayRetryMs, [this] { RetryTrayIcon(); }, kTrayRetryTimer);
  }
  UpdateTitle();
}

void InstanceWindow::RetryTrayIcon() {
  // A retry may fire after the icon was hidden and deleted; it then ends here, as it does on
  // success.
  if (!tray_ || tray_->Show(true)) {
    return;
  }
  // The count runs on across icons and windows, so hiding and showing the icon does not buy a
  // fresh series of retries.
  if (++tray_retry_count <= kTrayRetries) {
    ui::SetTimeCallback(
        this, kTrayRetryMs, [this] { RetryTrayIcon(); }, kTrayRetryTimer);
  }
}

void InstanceWindow::OnTrayClick() {
  // While a prompt is open, tray clicks are ignored, and OnTrayMenu leaves the menu empty for the
  // same reason.
  if (!prompt_open_) {
    OnShowMainWindowRequest();
  }
}

void InstanceWindow::OnTrayMenu(QMenu& menu) {
  if (!prompt_open_) {
    client_.BuildTrayIconMenu(menu, [this] { OnShowMainWindowRequest(); });
  }
}

// Nothing new opens the main window and the feeds. With new items, a main window that already
// exists is shown together with them, while one that has yet to be made is shown alone and the
// count is cleared first.
void InstanceWindow::OnShowMainWindowRequest() {
  FeedSessionPort* feed = client_.GetFeedSession();
  if (feed == nullptr) {
    client_.ShowMainWindow();
    return;
  }
  if (feed->NewFeedCount() <= 0) {
    client_.ShowMainWindow();
    feed->OpenFeeds();
  } else if (client_.HasMainWindow()) {
    client_.ShowMainWindow();
    feed->OpenNewFeeds();
  } else {
    feed->ClearNewItemCount();
    client_.ShowMainWindow();
  }
}

void InstanceWindow::ShowBalloon(const std::string& title, const std::string& text, int seconds,
                                 std::function<void()> on_click) {
  // Without a tray icon the balloon is dropped. The click action replaces the previous one, so a
  // click always runs the action of the latest balloon.
  if (tray_) {
    balloon_click_ = std::move(on_click);
    tray_->ShowBalloon(QString::fromStdString(title), QString::fromStdString(text), seconds);
  }
}

// Needs an existing tray_; UpdateTitle and OnBlinkStep both check for it before they call.
void InstanceWindow::SetTrayImage(int index) {
  tray_->SetIcon(options_.app_image ? options_.app_image(index) : appdata::GetAppImage(index));
}

// Does nothing without an icon, so it can be called at any time. Any pump state not named here
// shows the closed picture and the bare program name.
void InstanceWindow::UpdateTitle() {
  if (!tray_) {
    return;
  }
  switch (client_.GetPumpState()) {
    case PUMP_LOGGING_IN:  // signing in after the connection: still on the way, not closed
    case PUMP_CONNECTING:
      tray_->SetTip(Tr("Zarn - Logging in..."));
      SetTrayImage(kTrayOpening);
      return;
    case PUMP_ONLINE: {
      FeedSessionPort* feed = client_.GetFeedSession();
      // Online but without a feed session yet: the tip and picture of the previous state stay
      // until the next call.
      if (feed == nullptr) {
        return;
      }
      const DataManager* data = client_.GetDataManager();
      const Buddy* self = data != nullptr ? data->GetSelf() : nullptr;
      const std::string name = self != nullptr ? self->GetDisplayName() : std::string();
      QString tip = name.empty() ? QStringLiteral("Zarn")
                                 : QStringLiteral("Zarn - ") + QString::fromStdString(name);
      const int count = feed->NewFeedCount();
      // For a user named "Ann" with 3 new items the tip is "Zarn - Ann" with the translated "3 new
      // messages and replies" on a second line.
      if (count != 0) {
        tip += QLatin1Char('\n') + QString::number(count) + Tr(" new messages and replies");
      }
      tray_->SetTip(tip);
      // The tip has been set by now, so it stays current during the blinking; only the picture is
      // left alone.
      if (blink_.IsRunning()) {
        return;  // the blinking owns the picture
      }
      SetTrayImage(count != 0 ? kTrayHasNewReply : kTrayOpen);
      return;
    }
    default:
      tray_->SetTip(QStringLiteral("Zarn"));
      SetTrayImage(kTrayClosed);
      return;
  }
}

void InstanceWindow::BlinkTray() {
  blink_.Start([this](int step, int steps) { OnBlinkStep(step, steps); }, kBlinkSteps,
               kBlinkIntervalMs);
}

// Odd steps show kBlinkFeed and even ones kBlinkMain, so the picture changes every half second
// until step 7 of 7. That step does not draw a blink picture but lets UpdateTitle choose, which
// works because the blinking no longer counts as running.
void InstanceWindow::OnBlinkStep(int step, int steps) {
  if (step == steps) {
    UpdateTitle();  // the timer has ended: the normal picture returns
  } else if (tray_) {
    SetTrayImage(step % 2 == 1 ? kBlinkFeed : kBlinkMain);
  }
}

void InstanceWindow::OnSessionLock(bool locked) {
  // Away is set only for a user who is online, and only a show that is still away is set back.
  // Someone who was already away or busy before the lock therefore keeps that show after
  // unlocking.
  if (client_.GetPumpState() != PUMP_ONLINE) {
    return;
  }
  const DataManager* data = client_.GetDataManager();
  const Buddy* self = data != nullptr ? data->GetSelf() : nullptr;
  if (self == nullptr) {
    return;
  }
  // Through the own show, so that the chat session hears of it as of any other change.
  if (locked && self->GetShow() == net::Status::kShowOnline) {
    client_.ChangeShow(net::Status::kShowAway);
    away_by_lock_ = true;
  } else if (!locked && away_by_lock_ && self->GetShow() == net::Status::kShowAway) {
    client_.ChangeShow(net::Status::kShowOnline);
    away_by_lock_ = false;
  }
}

// The new state is not taken from the argument; UpdateTitle asks the client for it. An open prompt
// is closed first, which belongs to the state that has just ended.
void InstanceWindow::OnPumpStateChanged(PumpState) {
  ClosePrompt();
  UpdateTitle();
}

}  // namespace jwtalk
