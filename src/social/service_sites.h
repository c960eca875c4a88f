#pragma once

#include <string>

namespace kerv {

// Where the service's web site and its legacy pages are. The values are settings: start-up
// copies them from the configuration before any request runs; these are the defaults.
struct ServiceSites {
  std::string web_root = "http://www.social.example/";  // ends in "/"
  std::string status_host = "http://status.social.example";
  std::string blog_host = "http://blog.social.example";
  std::string photo_host = "http://photo.social.example";
  std::string share_host = "http://share.social.example";

  static ServiceSites& Instance();
};

}  // namespace kerv
