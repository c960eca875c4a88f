/*
 * Takes the main window through its signed-out and signed-in states by exchanging the one content
 * widget that fills it. Pump state 0 brings up a start panel, which a timer replaces with the
 * login panel made along with it; OnLogin then puts in the main panel, restores the saved position
 * and applies the user's settings. These exchanges go through SetContent, which keeps main_panel_
 * in step with content_. Signals from the client and the two configurations drive the handlers,
 * and moves and resizes lead to SavePosition, which writes only during a quit while signed in.
 */
#include "mainwnd/main_window.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "mainwnd/loading_animations.h"
#include "mainwnd/login_panel.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window_layout.h"
#include "mainwnd/main_wnd_client.h"
#include "net/jid.h"
#include "net/logging.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/time_callback.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace jwtalk {

namespace {

std::string LoadingGifPath() { return LoadingAnimationPath("loging_loading.gif"); }

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// The primary screen comes first and is left out of the second pass, so it is listed once. The
// list is empty without a screen.
std::vector<QRect> ScreenRects() {
  std::vector<QRect> rects;
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    rects.push_back(primary->geometry());
  }
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen()) rects.push_back(screen->geometry());
  }
  return rects;
}

// The screen is the one under the rectangle's centre. A centre that lies on no screen falls back
// to the primary one, and with no screen at all the rectangle itself is returned.
QRect WorkAreaAround(const QRect& rect) {
  QScreen* screen = QGuiApplication::screenAt(rect.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : rect;
}

}  // namespace

QImage MainIcon16() { return appdata::ApplicationRes().Get("main_icon16"); }
QImage MainIcon32() { return appdata::ApplicationRes().Get("main_icon32"); }

MainWindow::MainWindow(MainWndClient& client, int skip, int feed_category)
    : client_(client), focus_holder_(this), skip_(skip), feed_category_(feed_category),
      loading_(this) {
  // Outside the visible area, so it can hold the focus without being seen while SetContent
  // exchanges panels.
  focus_holder_.setGeometry(-100, -100, 10, 10);
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(MainIcon16()));
  icon.addPixmap(QPixmap::fromImage(MainIcon32()));
  setWindowIcon(icon);
  // Centred on the screen rather than at its corner, where a window manager puts the title
  // bar out of reach.
  const QScreen* screen = QGuiApplication::primaryScreen();
  setGeometry(screen != nullptr ? CentredRect(screen->availableGeometry(), kLoginWindowSize)
                                : QRect(QPoint(0, 0), kLoginWindowSize));
  SetDefaultTitle();
  // The window may be made when the user is already signed in; it then bears the user's name from
  // the start.
  if (client_.GetPumpState() == 1 && client_.GetDataManager() != nullptr &&
      client_.GetDataManager()->GetSelf() != nullptr) {
    const QString name = QString::fromStdString(client_.GetDataManager()->GetSelf()->GetDisplayName());
    setWindowTitle(name);
    SetTitle(name);
  }
  SetSizeable(true);
  loading_.setGeometry(450, 155, 27, 19);
  (void)loading_.Load(LoadingGifPath());
  const int state = client_.GetPumpState();
  // The signals connected below report only later changes, so the present state is handled by
  // hand, in the same order: first OnPumpState, then the message.
  OnPumpState(state);
  ShowPendingMessage(state);
  client_.SignalStateChanging.connect(this, &MainWindow::OnPumpState);
  client_.SignalStateChanged.connect(this, &MainWindow::ShowPendingMessage);
  client_.SignalQuitting.connect(this, &MainWindow::SavePosition);
  jwbase::AppConfig().changed.connect(this, &MainWindow::OnConfigChanged);
  jwbase::UserConfig().changed.connect(this, &MainWindow::OnConfigChanged);
}

MainWindow::~MainWindow() {
  ui::KillTimeCallback(this, kExchangeTimer);
  // Cleared before the content it points into is destroyed, so that code running meanwhile finds
  // no main panel.
  main_panel_ = nullptr;
  content_.reset();
  waiting_login_.reset();
}

void MainWindow::SetDefaultTitle() {
  setWindowTitle(Tr("Zarn"));
  SetTitle(Tr("Zarn"));
}

void MainWindow::BindSkin(bool signed_in) {
  const auto key = MainWindowSkinKey(jwbase::AppConfig().GetString("main.Language"), signed_in);
  // Without a key for this language and state the window keeps the skin it has.
  if (key) {
    skin::SetSkin<ctrls::AnimateNcWindow>(this, *key);
  }
}

void MainWindow::SetContent(std::unique_ptr<QWidget> panel) {
  if (content_) {
    if (isActiveWindow()) {
      // The focus leaves the old panel before the panel is hidden and deleted. An inactive window
      // has no focus to move.
      focus_holder_.setFocus();
    }
    content_->hide();
    content_->setEnabled(false);
    content_->setParent(nullptr);
    content_.reset();
  }
  // Null for the start and login panels, so main_panel_ is set only while the content is a main
  // panel.
  main_panel_ = dynamic_cast<MainPanel*>(panel.get());
  content_ = std::move(panel);
  if (content_) {
    content_->setParent(this);
    content_->setGeometry(rect());
    // A widget given to a window that is already visible stays hidden until it is shown.
    content_->show();
    // The new child lies on top of its siblings and would cover the animation and the title bar's
    // boxes.
    loading_.raise();
    for (auto* box : boxes()) box->raise();
  }
}

void MainWindow::ShowStartPanel() {
  auto login = std::make_unique<LoginPanel>(client_);
  login->WhenCancel = [this] {
    // The panel that asks is deleted by what follows: not while it is still running.
    QTimer::singleShot(0, this, [this] { OnLoginCancel(); });
  };
  // The start panel gets a plain pointer to the login panel, which waiting_login_ then keeps alive
  // until the exchange.
  std::unique_ptr<QWidget> start = client_.MakeInitPanel(login.get());
  waiting_login_ = std::move(login);
  SetContent(std::move(start));
  // An exchange left over from an earlier call would bring the login panel too soon. The second
  // one would then find waiting_login_ empty and leave the window without content.
  ui::KillTimeCallback(this, kExchangeTimer);
  ui::SetTimeCallback(
      this, kStartPanelMs, [this] { SetContent(std::move(waiting_login_)); }, kExchangeTimer);
}

void MainWindow::OnPumpState(int state) {
  ClosePrompt();
  if (state != 0) {
    return;
  }
  signed_in_ = false;
  if (client_.IsQuitting()) {
    return;
  }
  client_.GetUserConfig().Reset(true);
  // A login panel already in place stays as it is, for instance when a sign-in falls back to state
  // 0.
  if (dynamic_cast<LoginPanel*>(content_.get()) != nullptr) {
    return;
  }
  ShowStartPanel();
  BindSkin(false);
  // The main panel's minimum size goes first, as it could keep the window from shrinking to the
  // login size.
  setMinimumSize(0, 0);
  setGeometry(CentredRect(geometry(), kLoginWindowSize));
  SetDefaultTitle();
}

void MainWindow::OnLoginCancel() {
  signed_in_ = false;
  ShowStartPanel();
}

void MainWindow::OnLogout() {
  signed_in_ = false;
  loading_.show();
  setMinimumSize(0, 0);
  // Centred on the screen the window is on, whereas OnPumpState centres on the window's own
  // rectangle.
  setGeometry(CentredRect(WorkAreaAround(geometry()), kLoginWindowSize));
  ShowStartPanel();
  BindSkin(false);
}

void MainWindow::OnLogin(const std::string& jid) {
  signed_in_ = true;
  loading_.hide();
  // The main panel is still there, so this is a renewed sign-in: it is enabled again, and its
  // position and settings stay.
  if (main_panel_ != nullptr) {
    main_panel_->setEnabled(true);
    return;
  }
  // The pending exchange would otherwise replace the main panel, with nothing, since
  // waiting_login_ is emptied next.
  ui::KillTimeCallback(this, kExchangeTimer);
  waiting_login_.reset();
  auto panel = std::make_unique<MainPanel>(client_, nullptr, skip_, feed_category_);
  client_.SignalStateChanged.connect(panel.get(), &MainPanel::OnLoginState);
  // Only the first main panel gets the start-up value; one made after a later sign-in gets 0.
  skip_ = 0;
  net::LogLine(net::LogSeverity::kInfo) << "Create MainPanel";
  UserConfigManager& user = client_.GetUserConfig();
  if (user.Uid() == -1) {
    (void)user.SetUser(net::Jid(jid).node());
  } else {
    net::LogLine(net::LogSeverity::kInfo) << "userconfigmanagr with key " << user.MakeKey("")
                                          << " client id " << client_.GetSelfUid();
  }
  // Asked again because SetUser may have left the manager without a user; then no user settings
  // are applied here.
  if (user.Uid() != -1) {
    UserConfigManager::ApplyImported(user, true);
    SetTopMost(user.GetBool("main.top-most"));
    int hot_key = 0;
    if (user.GetUserValue("main.hot-key", hot_key)) {
      client_.SetMainHotKey(hot_key, true);
    }
    user.Save();
    jwbase::AppConfig().Save();
  }
  // Worked out from the present geometry and the screens before the window moves; the panel goes
  // in afterwards and takes the final size.
  const QRect restored = RestoreMainWindowRect(jwbase::AppConfig(), geometry(), ScreenRects());
  panel_state_ = MainPanelState(restored.height());
  setGeometry(restored);
  setMinimumSize(kMainWindowMinSize);
  SetContent(std::move(panel));
  // SetContent has set main_panel_; the local pointer was moved from and is null.
  if (main_panel_ != nullptr) {
    // Nothing typed goes into a box the user did not choose.
    main_panel_->self_area().head().setFocus();
    main_panel_->SetMenuNotification([this](bool open) { SuspendAutoHide(open); });
  }
  BindSkin(true);
  SetAutoHide(user.GetBool("main.auto-hide"));
  bool no_input = user.GetBool("notify.noinput_timeout");
  // Stays at 5 when the user has no stored value.
  int minutes = 5;
  (void)user.GetUserValue("notify.noinput_timeout_min", minutes);
  client_.SetNoInputTimeout(no_input, minutes);
  if (main_panel_ != nullptr) {
    main_panel_->RefreshSelfInfo();  // the title, now that the panel is in the window
    // The panel's signal connection brings only later changes, so it is given the current state
    // here.
    main_panel_->OnLoginState(client_.GetPumpState());
  }
}

void MainWindow::SuspendAutoHide(bool suspend) {
  // Not simply on again after a menu: the user may have switched auto-hide off.
  SetAutoHide(!suspend && client_.GetUserConfig().GetBool("main.auto-hide"));
}

void MainWindow::ShowPendingMessage(int state) {
  ClosePrompt();
  if ((state != 0 && state != 4) || pending_message_.empty()) {
    return;
  }
  // Taken out before the prompt opens: a state change during the prompt can call this again and
  // must not show the text twice.
  const std::string text = std::move(pending_message_);
  pending_message_.clear();
  // The client outlives this window, which a quit may delete while the prompt is open.
  MainWndClient& client = client_;
  client.SetPromptOpen(true);
  (void)ctrls::ShowPromptOKText(this, QString::fromStdString(text));
  client.SetPromptOpen(false);
}

void MainWindow::Close() {
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  if (config.GetBool("main.close-quit")) {
    // Quitting waits for the event loop, so the handler that called this can return first.
    QTimer::singleShot(0, this, [this] { client_.Quit(); });
    return;
  }
  // The notice appears once; the flag set below is kept in the configuration.
  if (!config.GetBool("main.prompted-running")) {
    client_.ShowBalloon(appdata::Translate("Zarn - the program is still running"),
                        appdata::Translate("You can click the icon to display Zarn main window"),
                        5);
    config.SetValue("main.prompted-running", 1);
  }
  if (WhenCloseNotify) {
    WhenCloseNotify();
  }
}

void MainWindow::SavePosition() {
  // The login window's place and a minimized or maximized size must not replace the main panel's
  // saved rectangle.
  if (isMinimized() || isMaximized() || !client_.IsQuitting() || !signed_in_) {
    return;
  }
  const QRect rect = geometry();
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  config.SetValue("main.pos-top", rect.top());
  // One past the last row, unlike QRect::bottom(): top 100 and height 600 give 700, not 699. The
  // right edge is stored the same way.
  config.SetValue("main.pos-bottom", rect.top() + rect.height());
  config.SetValue("main.pos-left", rect.left());
  config.SetValue("main.pos-right", rect.left() + rect.width());
}

void MainWindow::OnConfigChanged(const std::string& key, const std::string& /*value*/) {
  UserConfigManager& user = client_.GetUserConfig();
  if (user.Uid() == -1) {
    return;
  }
  // Keys carry the user's prefix, so a change to another user's setting does not match.
  if (key == user.MakeKey("main.top-most")) {
    SetTopMost(user.GetBool("main.top-most"));
  } else if (key == user.MakeKey("main.auto-hide") && client_.GetPumpState() == 1) {
    SetAutoHide(user.GetBool("main.auto-hide"));
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  AutoHideCtrl::resizeEvent(event);
  if (content_) {
    content_->setGeometry(rect());
  }
  // At the screen edge the hidden window has a place that is not the one to restore.
  if (!IsHiddenAtEdge()) {
    SavePosition();
  }
}

void MainWindow::moveEvent(QMoveEvent* event) {
  AutoHideCtrl::moveEvent(event);
  if (!isMinimized() && !IsHiddenAtEdge()) {
    SavePosition();
  }
}

void MainWindow::changeEvent(QEvent* event) {
  AutoHideCtrl::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
    update();
  }
}

// The system's close command goes where the close box goes.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (WhenClose) {
    // Ignoring the event keeps Qt from closing the window; WhenClose decides what happens.
    event->ignore();
    WhenClose();
    return;
  }
  AutoHideCtrl::closeEvent(event);
}

}  // namespace jwtalk
