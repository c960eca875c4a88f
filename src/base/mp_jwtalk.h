#pragma once

#include "base/mp_client.h"
#include "net/sigslot.h"

#include <string>

namespace jwbase {

// The client's side of the companion link: turns the companion's notices into signals and
// sends the account of the current log-in. UI thread.
class MPJwtalk : public MPClient, public sigslot::has_slots<> {
 public:
  using MPClient::MPClient;

  // Sends a UserInfoData record with `code` (1000 ms); true on success, otherwise the last
  // error number (callers ignore the result).
  int SendUserInfoData(uint32_t code, const std::string& account_name, const std::string& user_id);
  [[nodiscard]] UserInfoData BuildUserInfoData(const std::string& account_name,
                                               const std::string& user_id) const;

  sigslot::signal1<int> SignalServerCmd;  // 1130: logging in elsewhere; 1132: logged in elsewhere
  sigslot::signal1<const CloseModel&> SignalCloseModel;
  sigslot::signal0<> SignalServerFound;

 protected:
  uint32_t WindowProc(const platform::ChannelMessage& message) override;
  void OnCloseModel(const CloseModel& record) override { SignalCloseModel(record); }
  void OnServerFound() override { SignalServerFound(); }
};

}  // namespace jwbase
