#pragma once

#include "ctrls/button.h"
#include "ctrls/nc_window.h"

namespace jwtalk {

class MainWndClient;

// The main window's first content before log-in: transparent over the window's skin, with the
// settings button at the top right; its background drags the window. UI thread.
class InitPanel : public ctrls::FramePanel<QWidget> {
 public:
  // The log-in panel that follows this one needs nothing of it.
  explicit InitPanel(MainWndClient& client);

  [[nodiscard]] ctrls::Button& setup_button() { return setup_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  MainWndClient& client_;
  ctrls::Button setup_;
};

}  // namespace jwtalk
