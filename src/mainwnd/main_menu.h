#pragma once

#include "ctrls/frame_menu.h"

namespace jwtalk {

// The main panel's menu: the Client's commands in the skin's "main_menu" frame. A left press on
// the frame, outside the items, closes it on the next pass of the event loop. UI thread.
class MainMenu : public ctrls::FrameMenu {
 public:
  using FrameMenu::FrameMenu;

 protected:
  void FramePress(QMouseEvent& event) override;
};

}  // namespace jwtalk
