#pragma once

#include "base/async_http_request.h"
#include "base/service_settings.h"
#include "net/sigslot.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <string>

namespace base_test {

// Counts and keeps what a request's SignalComplete delivered.
class CompletionRecorder : public sigslot::has_slots<> {
 public:
  void Watch(jwbase::AsyncHttpRequest& request) {
    request.SignalComplete.connect(this, &CompletionRecorder::OnComplete);
  }
  void OnComplete(int status, const std::string& body) {
    ++calls;
    last_status = status;
    last_body = body;
  }

  int calls = 0;
  int last_status = -1;
  std::string last_body;
};

// Sets the service settings for one test and puts the previous ones back afterwards.
class ScopedServiceSettings {
 public:
  explicit ScopedServiceSettings(jwbase::ServiceSettings settings)
      : saved_(jwbase::GetServiceSettings()) {
    jwbase::SetServiceSettings(std::move(settings));
  }
  ~ScopedServiceSettings() { jwbase::SetServiceSettings(saved_); }
  ScopedServiceSettings(const ScopedServiceSettings&) = delete;
  ScopedServiceSettings& operator=(const ScopedServiceSettings&) = delete;

 private:
  jwbase::ServiceSettings saved_;
};

// Waits until every request of the process, auto-delete ones included, has been freed.
inline bool AllRequestsFreed() {
  return testing_support::WaitUntilProcessingEvents(
      [] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == 0; },
      std::chrono::seconds(10));
}

// A scripted answer with this body.
inline testing_support::HttpTestResponse Text(const std::string& body, int status = 200) {
  testing_support::HttpTestResponse response;
  response.status = status;
  response.body = body;
  return response;
}

// The bytes of a one-colour picture in `format` ("PNG", "ICO", ...).
inline std::string EncodedImage(int width, int height, QColor color, const char* format = "PNG") {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

}  // namespace base_test
