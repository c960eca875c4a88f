/*
 * Switches one small set of child widgets between a connecting look and a failed look. A state
 * number chooses the text and which children show, and a layout pass then stacks them around the
 * control's centre. Texts pass through the translation catalogue before they are shown, and the
 * client supplies the last error and the log-in settings used for another attempt.
 */
#include "mainwnd/login_loading_ctrl.h"

#include "appdata/app_constants.h"
#include "appdata/translation_catalogue.h"
#include "base/stat_tool.h"
#include "mainwnd/loading_animations.h"
#include "mainwnd/main_wnd_client.h"
#include "skin/bind/skin_items.h"
#include "storage/common_accounts.h"
#include "ui/zoom.h"

#include <QTextBlockFormat>
#include <QTextCursor>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr char kErrorText[] =
    "An error occurs when attempting to connect with the server, please try again";
constexpr char kConnectingText[] = "Connect chat server...";

std::string LoadingGifPath() { return LoadingAnimationPath("chat_loading.gif"); }

}  // namespace

std::string LoginLoadingCtrl::StateQtf(const std::string& text) {
  return "[G [* [+85 [@(57.90.157 \1" + text + "\1]]]";
}

LoginLoadingCtrl::LoginLoadingCtrl(MainWndClient& client, QWidget* parent)
    : QWidget(parent), animation_(this), text_(this), relogin_(this), client_(client) {
  (void)animation_.Load(LoadingGifPath());
  // The button starts hidden; a failed state shows it and a connecting state hides it again.
  relogin_.setText(QString::fromStdString(appdata::Translate("ReLogin")));
  relogin_.WhenAction = [this] { OnReLogin(); };
  relogin_.hide();
  text_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_.setFrameShape(QFrame::NoFrame);
  // The viewport, the widget and the style sheet are all made transparent so that the skin's
  // background shows through the text.
  text_.viewport()->setAutoFillBackground(false);
  text_.setAttribute(Qt::WA_TranslucentBackground);
  text_.setStyleSheet("background: transparent");
  skin::ApplySkin<QWidget>(this, "chat_login_fail_bg");
  skin::ApplySkin<ctrls::Button>(&relogin_, "Button");
  Place();
}

// A key whose translation is empty leaves the previous text standing.
void LoginLoadingCtrl::SetText(const std::string& key) {
  const std::string text = appdata::Translate(key);
  if (text.empty()) {
    return;
  }
  qtf_ = StateQtf(text);
  (void)text_.SetQtf(qtf_);
  // Centred under the animation, however many lines the translation takes.
  QTextCursor all(text_.document());
  // The alignment is merged in after the new text is set and covers the whole document, leaving
  // its other block formatting as it was.
  all.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  all.mergeBlockFormat(centred);
}

void LoginLoadingCtrl::SetState(int state) {
  const int error = client_.GetLastLoginError();
  // The error text is set first for whatever state comes; states 2 and 3 replace it with the
  // connecting text below.
  SetText(kErrorText);
  if (error != 0) {
    jwbase::StatToolWithTimeEx& stat = jwbase::GetStatTool();
    stat.SetNumber(std::string(appdata::UsageReportKeys::kChatLoginError), error);
    stat.Report();
  }
  switch (state) {
    case 0:
    case 4:
    case 5:
      animation_.hide();
      text_.show();
      relogin_.show();
      break;
    case 2:
    case 3:
      animation_.show();
      text_.show();
      SetText(kConnectingText);
      relogin_.hide();
      break;
    default:
      break;
  }
  // The layout depends on the text's height and on whether the animation shows, so it comes after
  // both have changed.
  Place();
}

void LoginLoadingCtrl::OnReLogin() { (void)client_.LogIn(client_.GetLastLoginInfo()); }

void LoginLoadingCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

// Each child is centred in the control, moved down by its offset from the centre.
void LoginLoadingCtrl::Place() {
  const auto left = [this](int cx) { return (width() - cx) / 2; };
  const auto top = [this](int cy, int below) { return (height() - cy) / 2 + below; };
  animation_.setGeometry(left(100), top(19, 0), 100, 19);
  // At a zoom of one, a text 20 high in a control 300 high gets a box of 30 with its top at 135 +
  // 20 = 155. The animation spans 140 to 158, so while it shows the text moves down to 162. The
  // button's top is 137 + 50 = 187, just below the unmoved text box, which ends at 185.
  const int h = text_.GetHeight(200);
  const int text_height = ui::Zy(h + 10);
  int text_top = top(text_height, ui::Zy(20));
  // isVisibleTo asks whether the animation would show with the control, so the answer is right
  // even before the control itself is on screen.
  if (animation_.isVisibleTo(this)) {
    // A text of more than one line would reach up into the animation.
    text_top = std::max(text_top, animation_.geometry().bottom() + 4);
  }
  text_.setGeometry(left(200), text_top, 200, text_height);
  const int button_height = ui::Zy(25);
  relogin_.setGeometry(left(75), top(button_height, ui::Zy(h + 30)), 75, button_height);
}

}  // namespace jwtalk
