// The end-to-end suite's own start: its widgets need a real X server, which must exist before
// the application does.
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <QApplication>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace browser_test {
const testing_support::XvfbServer* e2e_xvfb = nullptr;
}

int main(int argc, char** argv) {
  // The X keyboard map reader reads strings past their end with strndup: in a sanitizer build
  // the strict string check would end this process inside it, so the suite starts again once
  // without that one check (a no-op in other builds).
  const char* asan = std::getenv("ASAN_OPTIONS");
  if (asan == nullptr || std::strstr(asan, "strict_string_checks=0") == nullptr) {
    const std::string options =
        std::string(asan != nullptr ? asan : "") + ":strict_string_checks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  }
  if (listing) {
    return RUN_ALL_TESTS();
  }
  testing_support::TempDir logs;
  const auto xvfb = testing_support::XvfbServer::Start(logs.path());
  if (!xvfb) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  browser_test::e2e_xvfb = xvfb.get();
  for (const auto& [name, value] : xvfb->Environment()) {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  int status = 0;
  {
    QApplication app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  return status;
}
