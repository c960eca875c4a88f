#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace jwbase {

struct CurlEasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;

struct CurlMultiFree {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiFree>;

struct CurlSlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

// curl's process-wide set-up, once; every other function here calls it too.
void InitCurl();

// A fresh easy handle with what every request of this program shares: only http and https
// (redirects included), the peer certificate and host name checked against the configured
// authorities, and no signals.
[[nodiscard]] CurlEasy NewCurlEasy();

// Brings a used easy handle back to what NewCurlEasy answers, keeping what curl keeps across a
// reset (its buffers and caches), so that the next transfer need not make a handle anew.
void ResetCurlEasy(CURL* h);

// Appends one header line to a list; answers false when curl could not store it.
bool AppendHeader(CurlSlist& list, const std::string& line);

}  // namespace jwbase
