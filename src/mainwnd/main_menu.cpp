#include "mainwnd/main_menu.h"

#include <QTimer>

namespace jwtalk {

void MainMenu::FramePress(QMouseEvent& event) {
  // After the press: the frame may still start a move, which then ends with the menu.
  QTimer::singleShot(0, this, [this] { close(); });
  FrameMenu::FramePress(event);
}

}  // namespace jwtalk
