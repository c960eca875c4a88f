/*
 * Hands out libcurl easy handles that share one set of options, and grows header lists held by
 * smart pointers. New and reset handles pass through the same option setter, so both start a
 * transfer under the same protocol and certificate rules.
 */
#include "base/curl_handles.h"

#include "base/service_settings.h"

#include <mutex>

namespace jwbase {
void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

void SetSharedOptions(CURL* h) {
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string ca_bundle;
  ReadServiceSettings(
      [&ca_bundle](const ServiceSettings& settings) { ca_bundle = settings.ca_bundle; });
  if (!ca_bundle.empty()) {
    // The extra authorities come beside the system's (its hashed folder), not in their place.
    curl_easy_setopt(h, CURLOPT_CAINFO, ca_bundle.c_str());  // curl copies the text
    curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
}

}  // namespace

CurlEasy NewCurlEasy() {
  InitCurl();
  CurlEasy easy(curl_easy_init());
  if (easy) {
    SetSharedOptions(easy.get());
  }
  return easy;
}

void ResetCurlEasy(CURL* h) {
  // The reset drops every option, so the shared ones must be set again.
  curl_easy_reset(h);
  SetSharedOptions(h);
}

bool AppendHeader(CurlSlist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) {
    return false;
  }
  // The grown list still contains the old nodes, so ownership is given up first; reset alone would
  // free them.
  list.release();
  list.reset(grown);
  return true;
}

}  // namespace jwbase
