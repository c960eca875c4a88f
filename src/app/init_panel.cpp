/*
 * Shows a transparent panel whose only control opens the settings.
 */
#include "app/init_panel.h"

#include "mainwnd/main_wnd_client.h"
#include "mainwnd/settings_button.h"

#include <QResizeEvent>

namespace jwtalk {

InitPanel::InitPanel(MainWndClient& client) : client_(client), setup_(this) {
  setAttribute(Qt::WA_TranslucentBackground);
  SetUpSettingsButton(setup_, [this] { client_.ShowConfigWindow(0); });
}

void InitPanel::resizeEvent(QResizeEvent* event) {
  FramePanel<QWidget>::resizeEvent(event);
  // At a width of 400 the button starts at 307 and ends 65 pixels before the right edge.
  setup_.setGeometry(width() - 65 - 28, 0, 28, 24);
}

}  // namespace jwtalk
