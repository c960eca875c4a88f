#include "ctrls/browser_ctrl.h"

#include "base/service_settings.h"
#include "platform/channel_sender.h"
#include "platform/program_path.h"
#include "ui/time_callback.h"

#include <QEvent>
#include <QPainter>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

namespace ctrls {
namespace {

constexpr int kAlivePollMs = 1000;

// What the host needs of the service settings, in its environment; the web engine's sandbox
// cannot run as root, so only then is it switched off, and only for the host.
QProcessEnvironment HostEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  environment.insert(platform::kBrowserWebHostVariable,
                     QString::fromStdString(settings.social_web_domain));
  if (settings.ca_bundle.empty()) {
    environment.remove(platform::kBrowserCaFileVariable);
  } else {
    environment.insert(platform::kBrowserCaFileVariable,
                       QString::fromStdString(settings.ca_bundle));
  }
  if (::geteuid() == 0) {
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  return environment;
}

}  // namespace

BrowserCtrl::BrowserCtrl(QWidget* parent)
    : QWidget(parent), sender_(std::make_unique<platform::ChannelSender>()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  WatchAncestors();
}

BrowserCtrl::~BrowserCtrl() { Close(); }

void BrowserCtrl::SetBackground(QColor color) {
  background_ = color;
  update();
}

void BrowserCtrl::SetCopyDataTimeoutForTesting(std::chrono::milliseconds timeout) {
  sender_ = std::make_unique<platform::ChannelSender>(timeout);
}

platform::WindowHandle BrowserCtrl::WindowHandleForTesting() const {
  return channel_ ? channel_->handle() : 0;
}

void BrowserCtrl::Navigate(const std::string& url) {
  if (host_window_ == 0) {
    pending_url_ = url;
    return;
  }
  SendCommand(url.c_str(), platform::BROWSER_NAVIGATE, 0);
}

void BrowserCtrl::Refresh() { PostToHost(platform::WM_BROWSER_REFRESH, 0, 0); }

void BrowserCtrl::RequestBodyInfo() { PostToHost(platform::WM_BROWSER_GETBODYSIZE, 0, 0); }

bool BrowserCtrl::SendCommand(const char* text, int code, int data) {
  if (text == nullptr || host_window_ == 0) {
    return false;
  }
  sender_->SendCopyData(host_window_, static_cast<uint32_t>(code),
                        platform::EncodeCopyData(static_cast<uint32_t>(data), text), host_pid_);
  return true;
}

void BrowserCtrl::PostToHost(uint32_t message, uint32_t wparam, uint32_t lparam) {
  if (host_window_ != 0) {
    sender_->Post(host_window_, message, wparam, lparam, host_pid_);
  }
}

// --- open and close: the top-level window shown, hidden or closed ---------------------------

void BrowserCtrl::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  WatchAncestors();
  if (!open_ && window()->isVisible()) {
    Open();
  } else {
    SyncHostRect();
  }
}

bool BrowserCtrl::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    WatchAncestors();
  }
  return QWidget::event(event);
}

void BrowserCtrl::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  SyncHostRect();
}

void BrowserCtrl::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  SyncHostRect();
}

void BrowserCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SyncHostRect();
}

void BrowserCtrl::WatchAncestors() {
  // Moves of any ancestor move the control on the screen without a move event of its own;
  // the top-level window's showing and hiding open and close the control.
  for (QWidget* ancestor = parentWidget(); ancestor != nullptr;
       ancestor = ancestor->parentWidget()) {
    ancestor->removeEventFilter(this);
    ancestor->installEventFilter(this);
  }
}

bool BrowserCtrl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Close:
      if (watched == window() && open_) {
        SyncHostRect();
        Close();
      } else {
        SyncHostRect();
      }
      break;
    case QEvent::Show:
      // The control opens with its window, also while it is hidden itself.
      if (watched == window() && !open_) {
        Open();
      } else {
        SyncHostRect();
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
      SyncHostRect();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void BrowserCtrl::Open() {
  channel_ = platform::MessageChannel::Create();
  if (!channel_) {
    return;  // no window of our own: the control stays without a host and paints its background
  }
  open_ = true;
  notifier_ = std::make_unique<QSocketNotifier>(channel_->fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this,
                   [this] { OnChannelReadable(); });
  StartHost();
}

void BrowserCtrl::Close() {
  if (host_window_ != 0) {
    PostToHost(platform::WM_BROWSER_CLOSE, 0, 0);
    ForgetHost();
  } else {
    // A host still starting (or stuck starting) has no window to be told to close on: it would
    // outlive the control, holding its web engine and whatever it inherited.
    (void)host_process_.Terminate();
  }
  host_process_ = {};
  notifier_.reset();
  channel_.reset();
  open_ = false;
}

void BrowserCtrl::StartHost() {
  const std::filesystem::path program =
      host_program_.empty()
          ? platform::ProgramFilePath().parent_path() / platform::kBrowserHostProgram
          : host_program_;
  QStringList arguments;
  for (const std::string& argument :
       platform::BrowserHostArguments(channel_->handle(), window()->winId())) {
    arguments << QString::fromStdString(argument);
  }
  QProcess process;
  process.setProgram(QString::fromStdString(program.string()));
  process.setArguments(arguments);
  process.setProcessEnvironment(HostEnvironment());
  qint64 pid = 0;
  // A host that cannot start leaves the control as it is: background only, URLs kept.
  host_pid_ = process.startDetached(&pid) ? static_cast<pid_t>(pid) : 0;
  host_process_ = platform::ProcessHandle(host_pid_);
}

// --- messages from the host -----------------------------------------------------------------

void BrowserCtrl::OnChannelReadable() {
  if (channel_) {
    channel_->Dispatch(
        [this](const platform::ChannelMessage& message) { return WindowProc(message); });
  }
}

uint32_t BrowserCtrl::WindowProc(const platform::ChannelMessage& message) {
  // Only the host this control started may speak to it.
  if (host_pid_ == 0 || message.sender_pid != host_pid_) {
    return 0;
  }
  switch (message.message) {
    case platform::kCopyDataMessage:
      OnReport(message.wparam, message.data);
      break;
    case platform::WM_BROWSER_HELLO:
      if (host_window_ == 0) {
        Attach(message.wparam);
      }
      break;
    case platform::WM_BROWSER_CLOSE:
      if (host_window_ != 0) {
        ForgetHost();
        PostHostClosed();
      }
      break;
    case platform::WM_SYSCOMMAND:
      // The popup was asked to close (its close button, Alt+F4): the window it lies on closes.
      if (message.wparam == platform::SC_CLOSE) {
        QTimer::singleShot(0, this, [this] { window()->close(); });
      }
      break;
    case platform::WM_BROWSER_COMMANDSTATE:
      OnCommandState(static_cast<int>(message.wparam), message.lparam != 0);
      break;
    case platform::WM_BROWSER_FLASHRECT:
      if (WhenFlashRect) {
        WhenFlashRect(static_cast<int>(message.wparam), static_cast<int>(message.lparam));
      }
      break;
    case platform::WM_BROWSER_NAVIGATING:
      if (WhenNavigating) {
        WhenNavigating();
      }
      break;
    case platform::WM_BROWSER_BODYSIZE:
      if (WhenBodySize) {
        WhenBodySize(static_cast<int>(message.wparam), static_cast<int>(message.lparam));
      }
      break;
    default:
      break;
  }
  return 0;
}

void BrowserCtrl::Attach(platform::WindowHandle host) {
  host_window_ = host;
  if (!alive_poll_ended_ && !ui::ExistsTimeCallback(this, kAlivePollId)) {
    ui::SetTimeCallback(
        this, -kAlivePollMs, [this] { CheckHostAlive(); }, kAlivePollId);
  }
  host_rect_ = {};  // the popup starts as 0 x 0 at 0, 0
  SyncHostRect();
  SendCommand(cookie_text_.c_str(), platform::BROWSER_SET_COOKIE, 0);
  PostToHost(platform::WM_BROWSER_SETMODE, static_cast<uint32_t>(mode_word_), 0);
  PostToHost(platform::WM_BROWSER_SETHOSTFLAGS, static_cast<uint32_t>(host_ui_flags_), 0);
  PostToHost(platform::WM_BROWSER_SETSCROLL, static_cast<uint32_t>(scroll_flags_), 0);
  if (flash_top_most_) {
    PostToHost(platform::WM_BROWSER_FLASHTOPMOST, 0, 0);
  }
  if (top_most_) {
    PostToHost(platform::WM_BROWSER_TOPMOST, 1, 0);
  }
  // A tick later, so that the cookie is set before the first page is asked for.
  QTimer::singleShot(0, this, [this] { OnHostReady(); });
}

void BrowserCtrl::SetTopMost(bool on) {
  top_most_ = on;
  if (host_window_ != 0) {
    PostToHost(platform::WM_BROWSER_TOPMOST, on ? 1 : 0, 0);
  }
}

void BrowserCtrl::OnHostReady() {
  // The pending URL stays: a host that attaches after a re-open is sent it again.
  SendCommand(pending_url_.c_str(), platform::BROWSER_NAVIGATE, 0);
  PostToHost(platform::WM_BROWSER_MUTE, sound_on_ ? 1 : 0, 0);
}

void BrowserCtrl::OnReport(uint32_t code, const std::string& data) {
  const auto record = platform::DecodeCopyData(data);
  if (!record || record->text.empty()) {
    return;
  }
  const std::string& text = record->text;
  const auto call = [&text](const std::function<void(const std::string&)>& callback) {
    if (callback) {
      callback(text);
    }
  };
  switch (code) {
    case platform::BROWSER_TITLE:
      call(WhenTitle);
      break;
    case platform::BROWSER_NAVIGATE_ERROR:
      if (const auto error = platform::ParseNavigateErrorText(text); error && WhenNavigateError) {
        WhenNavigateError(error->url, error->frame_name, error->status);
      }
      break;
    case platform::BROWSER_FAVICON:
      call(WhenFavIcon);
      break;
    case platform::BROWSER_DOCUMENT_COMPLETE:
      call(WhenDocumentComplete);
      break;
    case platform::BROWSER_NEW_WINDOW:
      if (WhenNewWindow) {
        WhenNewWindow(text, record->extra);
      }
      break;
    case platform::BROWSER_NAVIGATE_COMPLETE:
      call(WhenNavigateComplete);
      break;
    case platform::BROWSER_DOCUMENT_COOKIE:
      call(WhenDocumentCookie);
      break;
    case platform::BROWSER_RESPONSE_COOKIES:
      call(WhenResponseCookies);
      break;
    case platform::BROWSER_COOKIE_REPLY:
      call(WhenCookieReply);
      break;
    case platform::BROWSER_REQUEST_URL:
      call(WhenRequestUrl);
      break;
    case platform::BROWSER_GAME_URL:
      call(WhenGameUrl);
      break;
    default:
      break;  // commands and unknown codes are not for the control
  }
}

void BrowserCtrl::OnCommandState(int type, bool enabled) {
  if (type == CSC_NAVIGATEBACK) {
    can_go_back_ = enabled;
    if (WhenCanGoBack) {
      WhenCanGoBack(enabled);
    }
  } else if (type == CSC_NAVIGATEFORWARD) {
    can_go_forward_ = enabled;
    if (WhenCanGoForward) {
      WhenCanGoForward(enabled);
    }
  }
  if (WhenCommandStateChange) {
    WhenCommandStateChange(type, enabled);
  }
}

// --- following the control ------------------------------------------------------------------

platform::ScreenRect BrowserCtrl::HostRect() const {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  if (!isVisible()) {
    return {origin.x(), origin.y(), origin.x(), origin.y()};
  }
  return {origin.x(), origin.y(), origin.x() + width(), origin.y() + height()};
}

void BrowserCtrl::SyncHostRect() {
  if (!CheckHostAlive()) {
    return;
  }
  const platform::ScreenRect rect = HostRect();
  if (rect == host_rect_) {
    return;
  }
  host_rect_ = rect;
  const platform::MoveWords words = platform::PackMove(rect);
  PostToHost(platform::WM_BROWSER_MOVE, words.wparam, words.lparam);
}

bool BrowserCtrl::CheckHostAlive() {
  if (host_window_ == 0) {
    return false;
  }
  // A host that is only busy is still there.
  if (!platform::WindowGone(host_window_)) {
    return true;
  }
  ForgetHost();
  ui::KillTimeCallback(this, kAlivePollId);
  alive_poll_ended_ = true;
  PostHostClosed();
  return false;
}

void BrowserCtrl::ForgetHost() { host_window_ = 0; }

void BrowserCtrl::PostHostClosed() {
  QTimer::singleShot(0, this, [this] {
    if (WhenHostClosed) {
      WhenHostClosed();
    }
  });
}

void BrowserCtrl::paintEvent(QPaintEvent*) {
  SyncHostRect();
  QPainter painter(this);
  painter.fillRect(rect(), background_.isValid() ? background_ : QColor(Qt::black));
}

}  // namespace ctrls
