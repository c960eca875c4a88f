#pragma once

#include "ctrls/button.h"
#include "ctrls/nc_window.h"

#include <QWidget>

#include <functional>
#include <string>

namespace jwtalk {

// The main window's first panel, before the user has logged in: it carries the frame's
// settings button, and its empty area moves the window like the frame does. It fills its
// parent and paints nothing of its own.
class InitPanel : public ctrls::FramePanel<QWidget> {
 public:
  // `show_settings` runs on a click of the settings button; `owner` is the main window's
  // panel that made this one, kept for it.
  InitPanel(std::function<void()> show_settings, QWidget* owner, QWidget* parent = nullptr);

  [[nodiscard]] ctrls::Button& setup_button() { return setup_; }
  // The log-in button in the interface language's look; where it shows is the main window's.
  [[nodiscard]] ctrls::Button& connect_button() { return connect_; }
  [[nodiscard]] QWidget* owner() const { return owner_; }

  // The connect button's skin item for a "main.Language" value ("" counts as "EN-US"); empty
  // for a language without one.
  [[nodiscard]] static std::string ConnectButtonSkinItem(const std::string& language);

 private:
  QWidget* owner_;
  ctrls::Button setup_;
  ctrls::Button connect_;
};

}  // namespace jwtalk
