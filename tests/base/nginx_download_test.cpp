/*
 * Downloads generated files from a real nginx and compares them byte for byte, once through the
 * asynchronous request and once through the blocking one. The fixture starts the server, writes
 * the files below its root and keeps the same bytes in files_, keyed by URL path, as the expected
 * bodies. The access log then shows that compression and chunking really took place.
 */
#include "base/async_http_request.h"
#include "base/http_keeper.h"
#include "base/http_req.h"
#include "http_test_helpers.h"
#include "qt_app.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <random>

namespace jwbase {
namespace {

using base_test::CompletionRecorder;
using namespace std::chrono_literals;

// Files of three kinds: a picture, incompressible bytes and compressible text.
std::map<std::string, std::string> WriteFiles(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  files["/picture.png"] = base_test::EncodedImage(64, 48, QColor(10, 200, 30));
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string blob(300000, '\0');
  for (auto& byte : blob) {
    byte = static_cast<char>(random());
  }
  files["/blob.bin"] = blob;
  std::string text;
  // Stops after the line that reaches 200000 bytes, so the text ends on a whole line and is
  // slightly longer than that.
  for (int i = 0; text.size() < 200000; ++i) {
    text += "line " + std::to_string(i) + " of a compressible text file\n";
  }
  files["/text.txt"] = text;
  for (const auto& [name, bytes] : files) {
    // The leading slash has to go: joining an absolute path to root would replace root and write
    // to the top of the file system.
    testing_support::WriteFileBytes(root / name.substr(1), bytes);
  }
  return files;
}

class NginxDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_test::EnsureQtApp();
    // A fatal failure in SetUp keeps the test body from running, so a missing server gives one
    // clear message.
    ASSERT_TRUE(nginx_.running()) << "nginx did not start";
    files_ = WriteFiles(nginx_.root());
  }

  testing_support::NginxTestServer nginx_;
  std::map<std::string, std::string> files_;
};

TEST_F(NginxDownloadTest, AsyncRequestsGetEveryFileByteForByteThroughGzipAndChunking) {
  HttpKeeper keeper("", 0);
  for (const auto& [path, bytes] : files_) {
    SCOPED_TRACE(path);
    AsyncHttpRequest request;
    request.UseKeeperForTesting(&keeper);
    request.SetUrl(nginx_.Url(path));
    CompletionRecorder recorder;
    recorder.Watch(request);
    request.Start();
    ASSERT_TRUE(
        testing_support::WaitUntilProcessingEvents([&] { return recorder.calls == 1; }, 10s));
    EXPECT_EQ(recorder.last_status, 200);
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not hundreds of kilobytes
    // of binary data.
    EXPECT_TRUE(recorder.last_body == bytes) << recorder.last_body.size() << " bytes";
  }
  // nginx really compressed and chunked what it sent. It logs a request after its last byte has
  // gone out, so the line can come after the answer is in.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return nginx_.access_log().find("/text.txt gzip chunked") != std::string::npos; }, 10s))
      << nginx_.access_log();
}

TEST_F(NginxDownloadTest, BlockingRequestsGetEveryFileByteForByte) {
  for (const auto& [path, bytes] : files_) {
    SCOPED_TRACE(path);
    HttpReq req;
    req.SetUrl(nginx_.Url(path).c_str());
    req.Perform();
    EXPECT_EQ(req.GetStatus(), 200);
    // The body is fetched in a step of its own after Perform; GetBody is compared only once
    // ReadResponse has run.
    EXPECT_TRUE(req.ReadResponse());
    EXPECT_TRUE(req.GetBody() == bytes) << req.GetBody().size() << " bytes";
  }
}

}  // namespace
}  // namespace jwbase
