/*
 * Runs the settings dialog: it places the page buttons, the page area and the three buttons below,
 * makes option pages on demand and moves their values in and out through Load and Store. A click
 * on a page button travels from ButtonList::Select through WhenSelect to ShowPage, which calls
 * Select in turn, so button and page agree whichever side started. A page's WhenChange enables
 * Apply, and OnOk reads that enabled state to decide whether there is anything to store.
 */
#include "mainwnd/config_window.h"

#include "appdata/image_lists.h"
#include "ctrls/caption_title.h"
#include "mainwnd/basic_config_panel.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/network_panel.h"
#include "mainwnd/notify_config_panel.h"
#include "mainwnd/settings_layout.h"
#include "mainwnd/sound_and_hot_keys_config_panel.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "ui/zoom.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace jwtalk {
namespace {

constexpr int kClientWidth = 526;
constexpr int kClientHeight = 375;
constexpr int kOnline = 1;

}  // namespace

ConfigWindow::ConfigWindow(MainWndClient& client, int page)
    : client_(client), btns_(150, 30), title_(this), icon_(this) {
  // These members were built without a parent. They are destroyed before the QWidget base and
  // leave its child list on the way, so Qt does not delete them a second time.
  for (QWidget* child :
       std::initializer_list<QWidget*>{&ok_, &cancel_, &apply_, &bg_, &btns_, &main_rect_}) {
    child->setParent(this);
  }
  ok_.setText(SettingsText("OK"));
  cancel_.setText(SettingsText("Cancel"));
  apply_.setText(SettingsText("Apply(&A)"));
  SetSizeable(false);
  resize(ui::Zx(kClientWidth), ui::Zy(kClientHeight));
  setWindowTitle(SettingsText("Settings"));

  btns_.Fill();
  if (client_.GetPumpState() != kOnline) {
    // Before log-in only the page asked for works, and the network page: a proxy may be what
    // the first log-in needs.
    for (const int n : {kGeneralPage, kSoundPage, kNotifyPage}) {
      // button() uses vector::at, which throws on a number out of range.
      if (n < btns_.count()) {
        btns_.button(n).setEnabled(false);
      }
    }
  }
  btns_.WhenSelect = [this](int n) { ShowPage(n); };
  main_rect_.setAttribute(Qt::WA_TranslucentBackground);
  bg_.SetColor(jwbase::GetDataLoader().Get<QColor>("config_staticrect", QColor(Qt::white)));

  ok_.WhenAction = [this] { OnOk(); };
  cancel_.WhenAction = [this] { OnCancel(); };
  apply_.WhenAction = [this] { OnApply(); };
  apply_.setEnabled(false);

  icon_.SetImage(appdata::ConfigRes().Get("icon_basic"));
  icon_.setGeometry(8, 6, 16, 16);
  ctrls::SetCaptionTitle(title_, SettingsText("Settings"), {.pixel_size = 13, .glow = Qt::white});
  title_.adjustSize();
  title_.move(28, 4);

  skin::SetSkin<ctrls::AnimateNcWindow>(this, "window_config");
  client_.SignalStateChanged.connect(this, &ConfigWindow::OnPumpState);
  ShowPage(page);
  skin::ApplySkin<ctrls::AnimatePicButton>(&ok_, "reply_button");
  skin::ApplySkin<ctrls::AnimatePicButton>(&apply_, "reply_button");
  skin::ApplySkin<ctrls::AnimatePicButton>(&cancel_, "config_cancel_btn");
}

ConfigWindow::~ConfigWindow() = default;

void ConfigWindow::resizeEvent(QResizeEvent* event) {
  ctrls::AnimateNcWindow::resizeEvent(event);
  PlaceSettingsCtrls({{&ok_, RightWidth(152, 67), BottomHeight(5, 20)},
                      {&cancel_, RightWidth(80, 67), BottomHeight(5, 20)},
                      {&apply_, RightWidth(8, 67), BottomHeight(5, 20)},
                      {&bg_, RightWidth(1, 370), TopHeight(29, 312)},
                      {&btns_, LeftWidth(8, 147), TopHeight(26, 312)},
                      {&main_rect_, RightWidth(8, 350), TopHeight(26, 312)}},
                     size());
  // No layout manages the pages, so those already made are fitted to the page area here; later
  // ones take its size in ShowPage.
  for (const auto& made : pages_) {
    if (made) {
      made->setGeometry(main_rect_.rect());
    }
  }
}

void ConfigWindow::Open() {
  show();
  raise();
  activateWindow();
}

// A number out of range gives null as well, so ShowPage can pass current_ while it is still -1.
ctrls::ConfigContainer* ConfigWindow::page(int n) const {
  return n >= 0 && n < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(n)].get()
                                                       : nullptr;
}

std::unique_ptr<ctrls::ConfigContainer> ConfigWindow::MakePage(int n) {
  switch (n) {
    case kGeneralPage:
      return std::make_unique<BasicConfigPanel>(client_.GetUserConfig());
    case kSoundPage:
      return std::make_unique<SoundAndHotKeysConfigPanel>(client_.GetUserConfig());
    case kNetworkPage:
      return std::make_unique<NetworkPanel>();
    case kNotifyPage:
      return std::make_unique<NotifyConfigPanel>(client_.GetUserConfig());
    default:
      return nullptr;
  }
}

void ConfigWindow::ShowPage(int n) {
  if (n == current_ || n < kGeneralPage || n > kNotifyPage) {
    return;
  }
  if (ctrls::ConfigContainer* shown = page(current_)) {
    shown->hide();
  }
  if (static_cast<int>(pages_.size()) <= n) {
    // Grows only as far as needed: opening page 2 first gives three slots with 0 and 1 null, which
    // is why the loops over pages_ test each entry.
    pages_.resize(static_cast<size_t>(n) + 1);
  }
  auto& made = pages_[static_cast<size_t>(n)];
  if (!made) {
    made = MakePage(n);
    made->hide();
    made->setParent(&main_rect_);
    made->setGeometry(main_rect_.rect());
    made->WhenChange = [this] { apply_.setEnabled(true); };
  }
  // When ShowPage was called directly, Select raises WhenSelect and enters ShowPage once more.
  // That inner call finds the button selected already, so the recursion ends there.
  btns_.Select(n);  // returns at once when a click on button n led here
  made->show();
  made->Load();
  current_ = n;
}

// Asks the client for the state instead of using the argument. It only ever enables: going offline
// later leaves the button as it is.
void ConfigWindow::OnPumpState(int /*state*/) {
  if (client_.GetPumpState() == kOnline && btns_.count() > kNotifyPage) {
    btns_.button(kNotifyPage).setEnabled(true);
  }
}

void ConfigWindow::ApplyAll() {
  for (const auto& made : pages_) {
    if (made) {
      made->Store();
      // Reloading makes the controls show what the page reads back after storing.
      made->Load();
    }
  }
}

void ConfigWindow::OnApply() {
  ApplyAll();
  // Comes after ApplyAll, so that a WhenChange raised while the pages reload cannot leave Apply
  // enabled.
  apply_.setEnabled(false);
}

void ConfigWindow::OnOk() {
  // Without a pending change nothing is written. The pages are not reloaded as in ApplyAll,
  // because the window closes next.
  if (apply_.isEnabled()) {
    for (const auto& made : pages_) {
      if (made) {
        made->Store();
      }
    }
  }
  RaiseClose();
}

void ConfigWindow::OnCancel() { RaiseClose(); }

void ConfigWindow::RaiseClose() {
  hide();
  if (WhenClose) {
    WhenClose();
  }
}

void ConfigWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnOk();
      return;
    case Qt::Key_Escape:
      RaiseClose();
      return;
    default:
      ctrls::AnimateNcWindow::keyPressEvent(event);
  }
}

void ConfigWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();  // the caption neither maximises nor restores the window
}

void ConfigWindow::closeEvent(QCloseEvent* event) {
  // The system's close (the window manager's, Alt+F4) ends like every other close.
  if (WhenClose) {
    // The event is refused because RaiseClose hides the window itself and the owner decides when
    // it goes. With no WhenClose set, the base class handles the close.
    event->ignore();
    RaiseClose();
    return;
  }
  ctrls::AnimateNcWindow::closeEvent(event);
}

void ConfigWindow::showEvent(QShowEvent* event) {
  ctrls::AnimateNcWindow::showEvent(event);
  // The button column handles no keys itself, so Enter and Escape pass up from it to
  // keyPressEvent.
  btns_.setFocus();
}

}  // namespace jwtalk
