#pragma once

#include "social/fb_user_config_info.h"
#include "social/graph_settings.h"
#include "support/form_text.h"
#include "support/http_test_server.h"

#include <QCoreApplication>

#include <map>
#include <sstream>
#include <string>

namespace kerv {

// A Qt application for the queued completions of this test process.
inline void EnsureQtApp() {
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "social_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
}

// The decoded query parameters of a request target ("/path?a=1&b=2").
inline std::map<std::string, std::string> QueryOf(const std::string& target) {
  std::map<std::string, std::string> params;
  const auto question = target.find('?');
  if (question == std::string::npos) {
    return params;
  }
  std::istringstream in(target.substr(question + 1));
  for (std::string pair; std::getline(in, pair, '&');) {
    const auto eq = pair.find('=');
    params[pair.substr(0, eq)] =
        eq == std::string::npos ? "" : testing_support::FormDecode(pair.substr(eq + 1));
  }
  return params;
}

// Points the Graph layer at a scripted server with a known token for the test's life.
class ScopedGraphService {
 public:
  explicit ScopedGraphService(const testing_support::HttpTestServer& server) {
    EnsureQtApp();
    GraphSettings settings = GetGraphSettings();
    settings.graph_api = server.Url("");
    settings.rest_api = server.Url("");
    settings.chat_domain = "chat.test";
    settings.web_site = "http://www.social.test";
    SetGraphSettings(settings);
    FBUserConfigInfo::Instance().SetAccessToken("TOKEN1");
  }
  // The Graph layer follows the service settings again: a copy of the settings it had would
  // stay fixed when a later test points the service settings elsewhere.
  ~ScopedGraphService() {
    ResetGraphSettings();
    FBUserConfigInfo::Instance().ClearAccessToken();
  }
  ScopedGraphService(const ScopedGraphService&) = delete;
  ScopedGraphService& operator=(const ScopedGraphService&) = delete;
};

}  // namespace kerv
