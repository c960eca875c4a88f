#include "app/login_statistics.h"

#include "app/site_operations.h"
#include "appdata/app_constants.h"
#include "base/stat_tool.h"
#include "storage/chat_domains.h"

namespace jwtalk {

namespace keys = appdata::UsageReportKeys;

void ReportLogonStart(jwbase::StatTool& stat, const std::string& uid) {
  std::string account = uid;
  // Cut only after the start: an account that is nothing but the suffix stays as it is.
  const size_t at = account.find("@" + ChatServerDomain());
  if (at != std::string::npos && at > 0) {
    account.resize(at);
  }
  stat.SetFixedText(std::string(keys::kLogonAccount), account);
  stat.SetParam(std::string(keys::kLogon), 1);
  stat.Report();
}

void ReportSignOn(jwbase::StatTool& stat, const std::string& jid) {
  stat.SetNumber(std::string(keys::kChatLoginSuccess), 1);
  stat.SetText(std::string(keys::kLoginId), UrlEncodeForm(jid));
  stat.Report();
}

}  // namespace jwtalk
