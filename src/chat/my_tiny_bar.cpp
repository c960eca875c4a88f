/*
 * Builds the bar's one visible button and keeps it in place through the frame callbacks. FrameAdd
 * hangs the panel, and with it the buttons, under the framed control; FrameLayout places panel and
 * button and cuts the band off the rectangle for whatever is laid out next; FrameRemove detaches
 * the panel again.
 */
#include "chat/my_tiny_bar.h"

#include "appdata/translation_catalogue.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "ui/zoom.h"

#include <QPainter>

namespace jwtalk {
namespace {

// The "Message record" button: 90 by 25, 2 from the band's right edge and top, all scaled
// with the GUI font as the label is.
constexpr int kRecordWidth = 90;
constexpr int kRecordHeight = 25;
constexpr int kRecordInset = 2;

}  // namespace

MyTinyBar::MyTinyBar() {
  panel_.hide();
  for (ctrls::Button& button : buttons_) {
    button.setParent(&panel_);
    button.setFocusPolicy(Qt::NoFocus);
    skin::ApplySkin<ctrls::Button>(&button, "main_transparentbtn");
    button.hide();  // nothing places the first two
  }
  ctrls::Button& record = history_button();
  record.SetImage(jwbase::GetSkinImage("chat_bar_history").image);
  record.setText(QString::fromStdString(appdata::Translate("Message record")));
  record.show();
}

void MyTinyBar::FrameLayout(QRect& r) {
  panel_.setGeometry(r.left(), r.top(), r.width(), kHeight);
  const int width = ui::Zx(kRecordWidth);
  // In a panel 400 wide, with no scaling, the button starts at 400 - 2 - 90 = 308.
  history_button().setGeometry(panel_.width() - ui::Zx(kRecordInset) - width, ui::Zy(kRecordInset),
                               width, ui::Zy(kRecordHeight));
  r.setTop(r.top() + kHeight);
}

void MyTinyBar::FramePaint(QPainter& painter, const QRect& r) {
  const QImage& background = jwbase::GetSkinImage("chat_toorbar_bg").image;
  if (!background.isNull()) {
    painter.drawImage(QRect(r.left(), r.top(), r.width(), kHeight), background);
  }
}

void MyTinyBar::FrameAdd(QWidget& control) {
  panel_.setParent(&control);
  panel_.show();
}

void MyTinyBar::FrameRemove() {
  panel_.hide();
  // The panel is a member, so it must not stay a child that the control would delete.
  panel_.setParent(nullptr);
}

}  // namespace jwtalk
