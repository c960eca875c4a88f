#include "app/note_pad_window.h"

#include "ctrls/browser_ctrl.h"
#include "ctrls/caption_title.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"

namespace jwtalk {
namespace {

// The browser host's options for the notepad page.
constexpr int kBrowserFlags = 7;

}  // namespace

NotePadWindow::NotePadWindow()
    : title_text_(this),
      page_(this),
      failure_(&page_),
      browser_(std::make_unique<ctrls::BrowserCtrl>()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("在线记事本"));

  page_.setAttribute(Qt::WA_TranslucentBackground);
  ui::Pos(page_).SizePos();
  skin::ApplySkin<QWidget>(&page_, "notepad_iectrl");

  failure_.setText(QStringLiteral("记事本载入失败，请关闭后重新打开"));
  failure_.setAlignment(Qt::AlignCenter);
  ui::Pos(failure_).HCenterPos(200).VCenterPos(20);

  browser_->SetBrowserFlags(kBrowserFlags);

  title_text_.setObjectName(QStringLiteral("notepad_title"));
  ctrls::SetCaptionTitle(title_text_, QStringLiteral("在线记事本"), 13);
  title_text_.adjustSize();
  title_text_.move(27, 8);
}

NotePadWindow::~NotePadWindow() = default;

void NotePadWindow::Navigate(const std::string& url) {
  url_ = url;
  if (browser_ == nullptr) {
    return;  // the host went away; the window shows the failure until it is closed
  }
  browser_->Navigate(url);
  browser_->setParent(&page_);
  ui::Pos(*browser_).SizePos();
  browser_->show();  // covers the failure text; opening the control starts the host
  browser_->WhenHostClosed = [this] { OnBrowserGone(); };
}

void NotePadWindow::OnBrowserGone() {
  // The control's own callback is running: it goes once that has returned.
  ctrls::BrowserCtrl* gone = browser_.release();
  gone->hide();
  gone->setParent(nullptr);
  gone->deleteLater();
}

}  // namespace jwtalk
