#pragma once

// The local service's web half for the Graph and REST tests: its settings fragment as the
// process's service settings, a token of the demo account, blocking calls run off the UI
// thread, and the service's request log.

#include "base/http_req.h"
#include "base/jwapi/json_text.h"
#include "base/service_settings.h"
#include "base/url_text.h"
#include "social/graph_settings.h"
#include "support/local_service.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kerv {

// Every setting the fragment holds, over the defaults.
inline jwbase::ServiceSettings SettingsOf(const testing_support::LocalService& service) {
  jwbase::ServiceSettings settings;
  for (const jwbase::ServiceSettingField& field : jwbase::ServiceSettingFields()) {
    const std::string value = service.Setting(field.key);
    if (value.empty()) {
      continue;
    }
    std::visit(
        [&](auto member) {
          using Value = std::remove_reference_t<decltype(settings.*member)>;
          if constexpr (std::is_same_v<Value, int>) {
            settings.*member = std::stoi(value);
          } else {
            settings.*member = Value(value);
          }
        },
        field.member);
  }
  return settings;
}

// Runs `work` on a worker thread and waits: the blocking helpers refuse the UI thread.
template <class Work>
auto OffUiThread(Work work) {
  return std::async(std::launch::async, std::move(work)).get();
}

// Points the service settings (and so the Graph layer) at the service for the object's life.
class ScopedLocalServiceSettings {
 public:
  explicit ScopedLocalServiceSettings(const testing_support::LocalService& service)
      : saved_(jwbase::GetServiceSettings()) {
    jwbase::SetServiceSettings(SettingsOf(service));
    ResetGraphSettings();
  }
  ~ScopedLocalServiceSettings() { jwbase::SetServiceSettings(saved_); }
  ScopedLocalServiceSettings(const ScopedLocalServiceSettings&) = delete;
  ScopedLocalServiceSettings& operator=(const ScopedLocalServiceSettings&) = delete;

 private:
  jwbase::ServiceSettings saved_;
};

// An access token of the demo account, by the password grant; empty when refused.
inline std::string DemoAccessToken(const testing_support::LocalService& service) {
  const std::string reply = OffUiThread([&] {
    return jwbase::PostForm(service.web_url() + "oauth/token",
                            "client_id=" + service.Setting("rest_api_key") + "&client_secret=" +
                                service.Setting("rest_secret") +
                                "&grant_type=password&username=" +
                                std::to_string(testing_support::LocalService::kDemoUid) +
                                "&password=" + testing_support::LocalService::kDemoPassword);
  });
  Json::Value value;
  return jwapi::ParseJsonText(reply, value) && value.isObject()
             ? value["access_token"].asString()
             : std::string();
}

// Whether `address` is as the service sends its addresses: whole, an https address of the
// service; only the demo set's shared links lead to sites of their own (example.net).
inline ::testing::AssertionResult IsWholeServiceAddress(
    const testing_support::LocalService& service, const std::string& address) {
  const bool outside =
      jwbase::IsWebAddressWithHost(address) && jwbase::UrlHostMatches(address, "example.net");
  if (outside || address.starts_with(service.web_url())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << address << " is no whole address of the service";
}

// The service's request log: one object per request (method, path, query, form), secrets
// masked.
class WebRequestLog {
 public:
  explicit WebRequestLog(const testing_support::LocalService& service)
      : path_(service.state() / "web-requests.jsonl") {}

  [[nodiscard]] std::vector<Json::Value> Requests(const std::string& path) const {
    std::vector<Json::Value> requests;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
      Json::Value request;
      if (jwapi::ParseJsonText(line, request) && request["path"].asString() == path) {
        requests.push_back(request);
      }
    }
    return requests;
  }
  [[nodiscard]] std::string Text() const {
    std::ifstream in(path_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Forgets the requests so far (the service opens the log for each line it adds).
  void Clear() const { std::filesystem::remove(path_); }

 private:
  std::filesystem::path path_;
};

// The service's web half (or the halves `options` names), started once for a test suite (from
// SetUpTestSuite to TearDownTestSuite) and shared by its tests; used like a pointer to the
// service.
class SuiteWebService {
 public:
  void Start(testing_support::LocalService::Options options = {
                 .half = testing_support::LocalService::Half::kWebOnly, .peers = false}) {
    dir_ = std::make_unique<testing_support::TempDir>();
    service_ = std::make_unique<testing_support::LocalService>(dir_->path() / "service",
                                                               std::move(options));
    started_ = service_->Start();
  }
  void Stop() {
    service_.reset();
    dir_.reset();
    started_ = false;
  }
  // For a test's SetUp: ASSERT_TRUE(service.Started()).
  [[nodiscard]] ::testing::AssertionResult Started() const {
    if (started_) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the local service did not start:\n"
                                         << (service_ ? service_->ReadOutput() : std::string());
  }
  [[nodiscard]] testing_support::LocalService& operator*() const { return *service_; }
  [[nodiscard]] testing_support::LocalService* operator->() const { return service_.get(); }

 private:
  std::unique_ptr<testing_support::TempDir> dir_;
  std::unique_ptr<testing_support::LocalService> service_;
  bool started_ = false;
};

}  // namespace kerv
