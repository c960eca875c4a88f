#pragma once

#include "ctrls/mixins.h"
#include "ctrls/static_text.h"

#include <QImage>
#include <QPointer>

#include <functional>

class QMenu;

namespace jwtalk {

class MainWndClient;

// The main panel's state button ("main_namestate"): the own presence picture with a drop-down
// arrow. A click opens the Client's presence, profile and account commands below it. The panel
// places it nowhere; a skin that gives the key a place and shows it makes it reachable. UI
// thread.
class StateButton : public ctrls::ClickTrackingCtrl<ctrls::StaticText> {
 public:
  StateButton(MainWndClient& client, QWidget* parent);
  ~StateButton() override;

  // The own presence (a show value of the contact model) as its picture.
  void SetShow(int show);
  void OpenMenu();
  // The open menu, or null.
  [[nodiscard]] QMenu* menu() const { return menu_; }
  [[nodiscard]] const QImage& presence_image() const { return presence_; }

  // True as the menu opens, false once it has closed.
  std::function<void(bool open)> WhenMenu;

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MainWndClient& client_;
  QImage presence_;
  QImage arrow_;
  QPointer<QMenu> menu_;
};

}  // namespace jwtalk
