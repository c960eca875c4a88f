/*
 * Adds the account side to the companion link: outgoing log-in records are built around the base
 * class's client record and sent through SendToServer, and incoming log-in notices are raised as
 * signals before the base class handles the message.
 */
#include "base/mp_jwtalk.h"

#include "net/logging.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace jwbase {

// The account name fills bytes 0 to 127, the user id 128 to 143 and the client record 144 to 771.
// Longer texts are cut, and one that fills its field has no terminating zero.
UserInfoData MPJwtalk::BuildUserInfoData(const std::string& account_name,
                                         const std::string& user_id) const {
  UserInfoData record{};
  std::memcpy(&record[0], account_name.data(), std::min<size_t>(128, account_name.size()));
  std::memcpy(&record[128], user_id.data(), std::min<size_t>(16, user_id.size()));
  const MPClientInfo info = GetClientInfo();
  std::memcpy(&record[144], info.data(), info.size());
  return record;
}

int MPJwtalk::SendUserInfoData(uint32_t code, const std::string& account_name,
                               const std::string& user_id) {
  const UserInfoData record = BuildUserInfoData(account_name, user_id);
  if (SendToServer(code, record.data(), record.size(), 1000)) {
    net::LogLine(net::LogSeverity::kInfo) << "MPJwtalk SendUserInfoData , msg: " << code;
    return true;
  }
  net::LogLine(net::LogSeverity::kInfo) << "MPJwtalk SendUserInfoData failed! msg: " << code;
  return errno != 0 ? errno : EHOSTUNREACH;
}

uint32_t MPJwtalk::WindowProc(const platform::ChannelMessage& message) {
  // The sender is checked here as well, because the base class makes its own check only after the
  // signal would have fired.
  if (FromServer(message) && message.message == platform::kCopyDataMessage &&
      (message.wparam == MP_LOGGING_IN || message.wparam == WM_USER_LOGINSUSS)) {
    SignalServerCmd(static_cast<int>(message.wparam));
  }
  return MPClient::WindowProc(message);
}

}  // namespace jwbase
