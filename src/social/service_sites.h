#pragma once

#include "base/service_settings.h"

#include <string>

namespace kerv {

// Where the service's web site and its legacy pages are: the service settings, copied when
// first asked for (after start-up has read them).
struct ServiceSites {
  std::string web_root = jwbase::GetServiceSettings().web_root;  // ends in "/"
  std::string status_host = jwbase::GetServiceSettings().status_host;
  std::string blog_host = jwbase::GetServiceSettings().blog_host;
  std::string photo_host = jwbase::GetServiceSettings().photo_host;
  std::string share_host = jwbase::GetServiceSettings().share_host;

  static ServiceSites& Instance();
};

}  // namespace kerv
