#pragma once

#include "ctrls/button.h"

#include <QWidget>

#include <memory>

namespace skin {
class PaletteCtrl;
}  // namespace skin

namespace jwtalk {

class MainWndClient;

// The main panel's colourise button, the skin picker it opens (made on the first press), and
// the band behind the panel's top that shows a picture skin's picture. UI thread.
class MainPanelColorize {
 public:
  MainPanelColorize(MainWndClient& client, QWidget& panel);
  ~MainPanelColorize();

  void Layout(int width);
  // A press anywhere in the panel: one outside the picker and the button collapses it.
  void OnPanelPress(const QWidget& child);
  // What the button does: the picker opens (made first when it is the first press).
  void OpenPalette();

  [[nodiscard]] ctrls::Button& button() { return button_; }
  [[nodiscard]] skin::PaletteCtrl* palette() { return palette_.get(); }

 private:
  class TextureBand;

  MainWndClient& client_;
  QWidget& panel_;
  std::unique_ptr<TextureBand> band_;
  ctrls::Button button_;
  std::unique_ptr<skin::PaletteCtrl> palette_;
};

}  // namespace jwtalk
