#include "notify/reminder_wnd.h"

#include "ctrls/skin_binder.h"
#include "ui/time_callback.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTime>

#include <array>
#include <utility>

namespace jwtalk {
namespace {

constexpr int kHoverTimer = 1;
constexpr int kAutoHideTimer = 2;
constexpr int kBrowserFlags = 3;
constexpr int kRightMargin = 60;
constexpr int kBottomMargin = 30;
// The page's place in the frame: below the caption band, inside the border.
constexpr int kPageSide = 6;
constexpr int kPageTop = 25;
// Where the window waits, open but unseen, until its page has loaded.
constexpr QPoint kOutOfSight(-32000, -32000);

}  // namespace

std::string GreetingForHour(int hour, const std::string& name) {
  // The first hour of each greeting, from the small hours on; 23 and 0 are late night.
  struct Greeting {
    int from;
    const char* text;
  };
  static constexpr std::array<Greeting, 7> kDay = {{{1, "凌晨好，%s！"},
                                                    {6, "早上好，%s！"},
                                                    {8, "上午好，%s！"},
                                                    {11, "中午好，%s！"},
                                                    {13, "下午好，%s！"},
                                                    {17, "傍晚好，%s！"},
                                                    {19, "晚上好，%s！"}}};
  std::string text = "深夜好，%s！";
  if (hour >= 1 && hour <= 22) {
    for (const Greeting& greeting : kDay) {
      if (hour >= greeting.from) {
        text = greeting.text;
      }
    }
  }
  return text.replace(text.find("%s"), 2, name);
}

ReminderWnd::ReminderWnd(ReminderClient& client, std::unique_ptr<Reminder> reminder)
    : client_(client), reminder_(std::move(reminder)) {
  setWindowFlag(Qt::Tool);
  setWindowFlag(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  ctrls::BindWindowSkin(*this, "window_prompt");
  HideCaptionBoxes();
  ctrls::NcWindow::WhenClose = [this] { Close(); };
}

ReminderWnd::~ReminderWnd() {
  ui::KillAllTimeCallbacks(this);
  browser_.reset();
}

void ReminderWnd::SetStyle(const Style* style) {
  ctrls::NcWindow::SetStyle(style);
  HideCaptionBoxes();  // the frame shows its boxes again with every style
}

void ReminderWnd::HideCaptionBoxes() {
  for (ctrls::Button* box : {&min_box, &max_box, &restore_box}) {
    box->hide();
  }
}

void ReminderWnd::Setup() {
  if (!reminder_) {
    return;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect wa = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  placement_ = QRect(wa.x() + wa.width() - kRightMargin - reminder_->width,
                     wa.y() + wa.height() - kBottomMargin - reminder_->height, reminder_->width,
                     reminder_->height);
  setWindowFlag(Qt::WindowStaysOnTopHint, reminder_->topmost != 0);
  // The browser host starts when the window opens; the window stays out of sight until the
  // page is there, so that nobody sees an empty frame.
  setWindowOpacity(0);
  setGeometry(QRect(kOutOfSight, placement_.size()));
  CreateBrowser();
  const QString title = GetTitleText();
  SetTitle(title);
  setWindowTitle(title);
  PopUp();
  if (reminder_->delay != -1) {
    ui::SetTimeCallback(this, -kHoverTickMs, [this] { OnHoverTick(); }, kHoverTimer);
  }
}

void ReminderWnd::CreateBrowser() {
  browser_ = std::make_unique<ctrls::BrowserCtrl>(this);
  if (!host_program_.empty()) {
    browser_->SetHostProgramForTesting(host_program_);
  }
  browser_->SetBrowserFlags(kBrowserFlags);
  browser_->setGeometry(rect().adjusted(kPageSide, kPageTop, -kPageSide, -kPageSide));
  browser_->Navigate(client_.MakeTicketRedirectUrl(reminder_->url));
  // A report that arrives after the window is gone does nothing.
  QPointer<ReminderWnd> self(this);
  browser_->WhenNewWindow = [self](const std::string& url, uint32_t flags) {
    if (self) self->OnNewWindow(url, flags);
  };
  browser_->WhenDocumentComplete = [self](const std::string& /*url*/) {
    if (self) self->OnPageLoaded();
  };
}

void ReminderWnd::resizeEvent(QResizeEvent* event) {
  ctrls::TimeAccumulateUserEvent<ctrls::NcWindow>::resizeEvent(event);
  if (browser_) {
    browser_->setGeometry(rect().adjusted(kPageSide, kPageTop, -kPageSide, -kPageSide));
  }
}

QString ReminderWnd::GetTitleText() const {
  if (!reminder_) {
    return {};
  }
  if (reminder_->kind != 1) {
    return QString::fromStdString(reminder_->text);
  }
  return QString::fromStdString(
      GreetingForHour(QTime::currentTime().hour(), client_.GetSelfDisplayName()));
}

void ReminderWnd::OnPageLoaded() {
  if (closed_) {
    return;
  }
  if (!page_shown_) {
    page_shown_ = true;
    setGeometry(placement_);
    SetFadeOpacity(255);
  }
  if (reminder_ && reminder_->delay != -1) {
    RestartAutoHide();
  }
}

void ReminderWnd::RestartAutoHide() {
  ui::SetTimeCallback(
      this, reminder_->delay, [this] { FadeOutNow(kFadeSteps, kFadeStepMs); }, kAutoHideTimer);
}

void ReminderWnd::StopHiding() {
  StopFade();
  ui::KillTimeCallback(this, kAutoHideTimer);
}

void ReminderWnd::OnHoverTick() {
  if (IsCursorOver()) {
    if (hover_) {
      StopHiding();
    } else {
      hover_ = true;  // one tick over the window may be the mouse passing by
    }
    return;
  }
  if (hover_) {
    RestartAutoHide();
  }
  hover_ = false;
}

bool ReminderWnd::IsCursorOver() const {
  // The page is the browser host's own window over ours: the pointer counts as over the
  // reminder anywhere inside the window's rectangle.
  return page_shown_ && isVisible() && frameGeometry().contains(QCursor::pos());
}

void ReminderWnd::OnNewWindow(const std::string& url, uint32_t flags) {
  if (flags != kInPageNewWindowFlags) {
    client_.OpenWebPage(url);
  }
  Close();
}

void ReminderWnd::SetFadeOpacity(int alpha) {
  opacity_ = alpha;
  if (page_shown_) {
    setWindowOpacity(alpha / 255.0);
  }
}

void ReminderWnd::Close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  CancelFade();
  ui::KillAllTimeCallbacks(this);
  ResetShape();
  if (ReminderWindow::WhenClose) {
    ReminderWindow::WhenClose();
  }
}

void ReminderWnd::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    event->ignore();  // the system's close goes the window's own way, with its callback
    Close();
    return;
  }
  ctrls::TimeAccumulateUserEvent<ctrls::NcWindow>::closeEvent(event);
}

}  // namespace jwtalk
