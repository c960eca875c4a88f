#pragma once

#include "notify/notify_data.h"
#include "talk/pump_payloads.h"

#include <string>

namespace jwtalk {

class NotifyClient;

// An application notice to pop up; its caption is the application's name + "通知".
class AppNotifyData : public NotifyData {
 public:
  AppNotifyData(const AppNotify& notice, NotifyClient* client);

  [[nodiscard]] QWidget* CreateCtrl() override;  // an AppNotifyCtrl
  [[nodiscard]] bool ShowBlockOption() const override { return false; }
  [[nodiscard]] const char* Caption() const override { return caption.c_str(); }
  [[nodiscard]] std::string GetCategory() const override { return "im-app"; }

  NotifyClient* client;  // not owned
  AppNotify notice;
  std::string caption;
};

}  // namespace jwtalk
