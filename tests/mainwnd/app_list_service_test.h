#pragma once

// The application-list suites' fixture: the local service's web half, started once for a
// suite, its settings in force and the demo account's token as the signed-in user's for each
// test, and a downloader of the demo account whose opened pages the test reads.

#include "local_service_web.h"
#include "mainwnd/app_downloader.h"
#include "social/fb_user_config_info.h"
#include "support/local_service.h"
#include "support/qt_widget_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

class AppListServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::EnsureWidgetApp();  // the downloads complete through its event loop
    service_.Start();
  }
  static void TearDownTestSuite() { service_.Stop(); }

  void SetUp() override {
    ASSERT_TRUE(service_.Started());
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    const std::string token = kerv::DemoAccessToken(*service_);
    ASSERT_FALSE(token.empty());
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
    downloader_.SetUser("-" + std::to_string(testing_support::LocalService::kDemoUid), "ticket");
  }
  void TearDown() override {
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    settings_.reset();
  }

  static inline kerv::SuiteWebService service_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
  std::vector<std::string> opened_;
  AppDownloader downloader_{[this](const std::string& link) { opened_.push_back(link); }};
};

}  // namespace jwtalk
