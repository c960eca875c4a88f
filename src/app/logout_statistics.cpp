#include "app/logout_statistics.h"

#include "config/config_impl.h"

namespace jwtalk {

void RecordLogoutTime(jwbase::ConfigImpl& app_config, int elapsed_ms) {
  const char* bucket = elapsed_ms > 5000   ? "stat.logout-5s"
                       : elapsed_ms > 2000 ? "stat.logout-2s"
                       : elapsed_ms > 1000 ? "stat.logout-1s"
                                           : "stat.logout-0s";
  app_config.Add(bucket, 1);
  int average = 0;
  (void)app_config.GetValue("stat.logout-avg", average);
  app_config.SetValue("stat.logout-avg",
                      average == 0 ? elapsed_ms : static_cast<int>((elapsed_ms + average) * 0.5));
  app_config.Add("stat.logout-num", 1);
}

bool UpdateDiagnosisFlags(jwbase::ConfigImpl& app_config, int64_t now_seconds) {
  if (!app_config.GetBool("run.call-login")) {
    return false;
  }
  app_config.SetValue(app_config.GetBool("run.login-ok") ? "report.login-ok" : "report.login-hard",
                      true);
  int64_t last_post = 0;
  (void)app_config.GetInt64("dia.last-post", last_post);
  if (now_seconds - last_post <= 86400 || app_config.GetBool("report.login-ok")) {
    return false;
  }
  app_config.SetValue("dia.last-post", now_seconds);
  app_config.SetValue("report.login-ok", false);
  app_config.SetValue("report.login-hard", false);
  return true;
}

}  // namespace jwtalk
