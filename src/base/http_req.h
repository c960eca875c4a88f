#pragma once

#include "base/secret_string.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace jwbase {

// A blocking HTTP request, performed on the calling thread (never the GUI thread): filled
// with URL, verb, headers and body, then Perform (up to the response's status) and
// ReadResponse (the body). Only http and https; https checks the certificate and host name.
// Used by one thread at a time.
class HttpReq {
 public:
  static constexpr char kAgent[] = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 5.1)";
  static constexpr std::size_t kDefaultMaxResponseBytes = 64u << 20;

  HttpReq();
  virtual ~HttpReq();
  HttpReq(const HttpReq&) = delete;
  HttpReq& operator=(const HttpReq&) = delete;

  // Tested between the steps of Perform and while reading; true stops the request.
  virtual bool IsCancelled();
  // After each chunk read: the Content-Length (0 when none) and the bytes just read.
  virtual void OnProgress(int total, int bytes_read);

  void SetUrl(const char* url) { url_ = url != nullptr ? url : ""; }
  void SetVerb(const std::string& verb) { verb_ = verb; }
  void SetPostData(const std::string& data) { body = data; }
  void SetHeader(const std::string& name, const std::string& value) { headers[name] = value; }

  // Sends the request without a proxy and reads the status.
  void Perform();
  // The same through `proxy` ("host:port", or "http=host:port https=host:port").
  void PerformViaProxy(const std::string& proxy, const std::string& user,
                       const SecretString& password);
  // Reads the whole body; true only when nothing failed and the bytes read equal the
  // response's Content-Length.
  [[nodiscard]] bool ReadResponse();

  [[nodiscard]] int GetStatus() const { return status_; }
  [[nodiscard]] int GetError() const { return error_; }  // a curl code; 0 when none
  [[nodiscard]] const std::string& GetBody() const { return response_; }
  [[nodiscard]] const std::string& GetUrl() const { return url_; }
  [[nodiscard]] const std::string& GetVerb() const { return verb_; }

  // Ends the transfer and frees its handles.
  void Close();

  // The request's header lines: every entry whose name is not empty and holds only
  // characters 32 to 127 other than '"', as "name: value", joined by "\r\n".
  [[nodiscard]] static std::string BuildHeaderBlock(const std::map<std::string, std::string>& h);

  std::map<std::string, std::string> headers;
  std::string body;                               // sent with the request
  std::map<std::string, std::string> parameters;  // for the caller; the request ignores it
  bool follow_redirects = false;
  int read_limit = 0;  // ms from the start of Perform to the end of reading; 0: none
  std::size_t max_response_bytes = kDefaultMaxResponseBytes;

 private:
  struct Transfer;

  void PerformWith(const std::string* proxy, const std::string& user, const SecretString& password);
  [[nodiscard]] std::uint32_t Elapsed() const;

  std::string url_;
  std::string verb_;
  int status_ = 0;
  int error_ = 0;
  std::uint32_t start_tick_ = 0;
  std::string response_;
  std::unique_ptr<Transfer> transfer_;
};

// A fresh form POST of `body` to `url`; the response body whatever the status.
[[nodiscard]] std::string PostForm(const std::string& url, const std::string& body);
// The same as a GET without a body.
[[nodiscard]] std::string GetUrlText(const std::string& url);

}  // namespace jwbase
