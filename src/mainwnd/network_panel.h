#pragma once

#include "ctrls/config_ctrls.h"
#include "ctrls/switch_ctrl.h"
#include "mainwnd/label_image.h"

#include <QLabel>

namespace jwtalk {

// The network page of the settings window: no proxy of the client's own, or an HTTPS proxy
// with its host, port and optional user name and password. The keys are the application's
// ("proxy."), read at the next log-in whoever is signed in; nothing is checked here (a port
// that is no number means no proxy at log-in). The password is written at every store, and the
// settings file keeps it only in the keyring. UI thread.
class NetworkPanel : public ctrls::ConfigContainer {
 public:
  NetworkPanel();

  void Load() override;
  void Store() override;

  void OnTypeChanged();
  void EnableProxyFields(bool enable);

  [[nodiscard]] ctrls::Switch& type() { return type_; }
  [[nodiscard]] ctrls::ConfigEditString& host() { return host_; }
  [[nodiscard]] ctrls::ConfigEditString& port() { return port_; }
  [[nodiscard]] ctrls::ConfigOption& auth() { return auth_; }
  [[nodiscard]] ctrls::ConfigEditString& username() { return username_; }
  [[nodiscard]] ctrls::ConfigEditString& password() { return passwd_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel l5_text_{this};
  LabelImage l5_img_{this};
  ctrls::Switch type_{this};
  QLabel host_label_{this};
  QLabel port_label_{this};
  ctrls::ConfigEditString host_{this};
  ctrls::ConfigEditString port_{this};
  ctrls::ConfigOption auth_{this};
  QLabel username_label_{this};
  QLabel password_label_{this};
  ctrls::ConfigEditString username_{this};
  ctrls::ConfigEditString passwd_{this};
  int last_type_ = 0;  // the proxy type last loaded or chosen
};

}  // namespace jwtalk
