#include "browser/browser_window.h"

#include "platform/browser_protocol.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>

namespace browser {
namespace {

constexpr int kFollowMs = 300;

}  // namespace

BrowserWindow::BrowserWindow(platform::WindowHandle owner, pid_t owner_pid,
                             uint64_t owner_x11_window, HostSettings settings)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      owner_(owner),
      owner_pid_(owner_pid),
      owner_x11_window_(owner_x11_window) {
  setWindowTitle(QString::fromLatin1(platform::kBrowserHostProgram));
  setAttribute(Qt::WA_ShowWithoutActivating);
  host_ = std::make_unique<BrowserHost>(
      this, std::move(settings),
      HostOutput{.report = [this](uint32_t code, uint32_t extra,
                                  const std::string& text) { PostReport(text, code, extra); },
                 .post = [this](uint32_t message, uint32_t wparam,
                                uint32_t lparam) { PostToOwner(message, wparam, lparam); }});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(host_->view());
}

BrowserWindow::~BrowserWindow() {
  host_.reset();  // the view goes before this window
}

bool BrowserWindow::Create() {
  channel_ = platform::MessageChannel::Create();
  if (!channel_) {
    return false;
  }
  notifier_ = std::make_unique<QSocketNotifier>(channel_->fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    channel_->Dispatch(
        [this](const platform::ChannelMessage& message) { return WindowProc(message); });
  });
  // Made now, shown at the first rectangle the control sends: no 0 x 0 window is mapped.
  winId();
  if (owner_x11_window_ != 0) {
    owner_window_.reset(QWindow::fromWinId(static_cast<WId>(owner_x11_window_)));
  }
  PostToOwner(platform::WM_BROWSER_HELLO, channel_->handle(), 0);
  QObject::connect(&follow_timer_, &QTimer::timeout, this, [this] {
    if (!OwnerAlive()) {
      Close();
    }
  });
  follow_timer_.start(kFollowMs);
  return true;
}

void BrowserWindow::PostReport(const std::string& text, uint32_t code, uint32_t extra) {
  if (owner_ != 0) {
    sender_.SendCopyData(owner_, code, platform::EncodeCopyData(extra, text), owner_pid_);
  }
}

void BrowserWindow::PostToOwner(uint32_t message, uint32_t wparam, uint32_t lparam) {
  if (owner_ != 0) {
    sender_.Post(owner_, message, wparam, lparam, owner_pid_);
  }
}

bool BrowserWindow::OwnerAlive() {
  // A client whose UI thread is busy for a while still has its window.
  return owner_ != 0 && !platform::WindowGone(owner_);
}

void BrowserWindow::Close() {
  owner_ = 0;
  follow_timer_.stop();
  // The channel may be dispatching this very message: it goes with the window, after the loop.
  notifier_->setEnabled(false);
  hide();
  QCoreApplication::exit(0);
}

void BrowserWindow::closeEvent(QCloseEvent* event) {
  // Closing the popup asks the control's window to close; the popup goes with it.
  event->ignore();
  PostToOwner(platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
}

uint32_t BrowserWindow::WindowProc(const platform::ChannelMessage& message) {
  if (message.sender_pid != owner_pid_ || owner_ == 0) {
    return 0;  // only the control that started us gives orders
  }
  switch (message.message) {
    case platform::kCopyDataMessage:
      if (const auto record = platform::DecodeCopyData(message.data);
          record && !record->text.empty()) {
        OnCommand(message.wparam, record->text);
      }
      break;
    case platform::WM_BROWSER_MOVE:
      OnMove(message.wparam, message.lparam);
      break;
    case platform::WM_BROWSER_CLOSE:
      Close();
      break;
    case platform::WM_BROWSER_BACK:
      host_->Back();
      break;
    case platform::WM_BROWSER_FORWARD:
      host_->Forward();
      break;
    case platform::WM_BROWSER_STOP:
      host_->Stop();
      break;
    case platform::WM_BROWSER_REFRESH:
      host_->Refresh();
      break;
    case platform::WM_BROWSER_GETFLASHRECT:
      host_->AnswerFlashRect();
      break;
    case platform::WM_BROWSER_SETMODE:
      mode_word_ = message.wparam;
      break;
    case platform::WM_BROWSER_SETHOSTFLAGS:
      host_->AddHostFlags(message.wparam);
      break;
    case platform::WM_BROWSER_GETBODYSIZE:
      host_->AnswerBodySize();
      break;
    case platform::WM_BROWSER_SETSCROLL:
      host_->AddScrollFlags(message.wparam);
      break;
    case platform::WM_BROWSER_GETCOOKIE:
      host_->AnswerCookie();
      break;
    case platform::WM_BROWSER_GETGAMEURL:
      host_->AnswerGameUrl();
      break;
    case platform::WM_BROWSER_MUTE:
      host_->SetSoundOn(message.wparam != 0);
      break;
    case platform::WM_BROWSER_FLASHTOPMOST:
      break;  // no plug-in windows here to keep on top
    case platform::WM_BROWSER_TOPMOST:
      SetTopMost(message.wparam != 0);
      break;
    default:
      break;
  }
  return 0;
}

void BrowserWindow::SetTopMost(bool on) {
  // On the platform window: changing the widget's flags would hide the popup and make its
  // window anew, under the page.
  if (QWindow* window = windowHandle()) {
    window->setFlag(Qt::WindowStaysOnTopHint, on);
  } else {
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
  }
}

void BrowserWindow::OnCommand(uint32_t code, const std::string& text) {
  if (code == platform::BROWSER_NAVIGATE) {
    host_->Navigate(text);
  } else if (code == platform::BROWSER_SET_COOKIE) {
    host_->SetCookie(text);
  }
}

void BrowserWindow::OnMove(uint32_t wparam, uint32_t lparam) {
  if (!OwnerAlive()) {
    Close();
    return;
  }
  const platform::ScreenRect rect = platform::UnpackMove(wparam, lparam);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) {
    hide();  // an empty rectangle: the control is hidden
    return;
  }
  setGeometry(rect.left, rect.top, width, height);
  if (!isVisible()) {
    KeepOwner();
    show();
  }
}

bool BrowserWindow::event(QEvent* event) {
  // The web engine's surface replaces the popup's native window, and with it the QWindow that
  // held the owner: the new one must name it again, or the window manager stacks the popup
  // below a main window kept on top.
  if (event->type() == QEvent::WinIdChange) {
    KeepOwner();
  }
  return QWidget::event(event);
}

void BrowserWindow::KeepOwner() {
  QWindow* window = windowHandle();
  if (owner_window_ && window != nullptr && window->transientParent() != owner_window_.get()) {
    window->setTransientParent(owner_window_.get());  // stays above the control
  }
}

}  // namespace browser
