#pragma once

#include "base/secret_string.h"

#include <string>

namespace jwbase {

// The addresses and keys that the base services use, in one place. The application core sets
// them from its configuration at start-up; until then the defaults below hold. None of them is
// ever logged.
struct ServiceSettings {
  // Requests to this web domain (or its sub-domains) carry the product site's Referer.
  std::string social_web_domain = "social.example.com";
  // The product web site; the Referer is its "/uninstall_feedback" page.
  std::string product_site = "http://www.zarn.example";
  // Where the performance monitor sends its reports.
  std::string perf_report_endpoint = "https://report.zarn.example/alert";
  // Appended to a usage-statistics report before it is signed; shared with the server.
  SecretString stat_signing_key{"zr7k"};
  // Mixed into the hash of the network adapters' identifiers before it is reported.
  SecretString adapter_id_salt{"zarn-adapter-id-v1"};
  // PEM bundle of the authorities that HTTPS servers are checked against; empty: the system's.
  std::string ca_bundle;
};

// A copy of the current settings; safe from any thread.
[[nodiscard]] ServiceSettings GetServiceSettings();
void SetServiceSettings(ServiceSettings settings);

}  // namespace jwbase
