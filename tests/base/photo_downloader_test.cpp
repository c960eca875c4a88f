/*
 * Runs PhotoDownloader against a local HTTP server and a temporary folder, and checks the file
 * names, stored bytes, counters and callbacks that result. The naming and query checks need no
 * set-up; the other tests share a fixture with a Qt application, a thread pool and lists that
 * record what the callbacks deliver. Each of those tests starts the pool with the number of
 * workers it needs, wires the callbacks, hands over the work and then processes events until the
 * expected results have arrived.
 */
#include "base/photo_downloader.h"

#include "base/thread_pool.h"
#include "qt_app.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace jwbase {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::TempDir;
using testing_support::WaitUntil;
using testing_support::WaitUntilProcessingEvents;

TEST(PhotoDownloader, NamesAlbumFilesByTheirPlaceWithTheUrlsPictureExtension) {
  struct Case {
    const char* url;
    int index;
    // Empty when the address gives no acceptable picture name.
    std::optional<std::string> name;
  };
  // The index is padded to at least three digits, so 1 gives 001 while 1234 stays as it is. The
  // extension keeps its letter case and is taken from the path, not from the query.
  const Case cases[] = {
      {"http://cdn.test/x/abc_n.jpg", 1, "001.jpg"},
      {"http://cdn.test/x/other.jpg?size=big", 10, "010.jpg"},
      {"http://cdn.test/x/p.PNG", 100, "100.PNG"},
      {"http://cdn.test/x/p.jpeg", 1234, "1234.jpeg"},
      {"http://cdn.test/x/noextension", 1, std::nullopt},
      {"http://cdn.test/x/evil.jpg?f=/../../x.exe", 1, "001.jpg"},  // the query is no name
      {"http://cdn.test/x/evil.exe?f=/a.jpg", 1, std::nullopt},
      {"http://cdn.test/x/run.sh", 1, std::nullopt},
      {"http://cdn.test/x/a.j/pg", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(PhotoDownloader::PhotoFileName(c.url, c.index), c.name);
  }
  EXPECT_EQ(PhotoDownloader::AlbumQuery("123_45"),
            "SELECT pid, src_small, src, src_big, caption FROM photo WHERE aid=\"123_45\"");
  // Anything but digits and "_" could change what the query asks for.
  for (const char* aid : {"1\" OR uid=\"2", "", "12 ", "1;2"}) {
    SCOPED_TRACE(aid);
    EXPECT_EQ(PhotoDownloader::AlbumQuery(aid), std::nullopt);
  }
}

class PhotoDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::EnsureQtApp(); }

  // The callbacks write to the fixture's lists without a lock, so they rely on being run by the
  // test thread while it processes events.
  void Wire(PhotoDownloader& downloader) {
    downloader.WhenPhotoDone = [this](bool ok) { results_.push_back(ok); };
    downloader.WhenCount = [this](int count) { counts_.push_back(count); };
    downloader.WhenDownloadStart = [this] { ++starts_; };
  }

  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>();
  HttpTestServer server_;
  TempDir folder_;
  std::vector<bool> results_;
  std::vector<int> counts_;
  int starts_ = 0;
};

TEST_F(PhotoDownloaderTest, StoresEachPhotoByteForByteAndCountsFailures) {
  pool_->Start(2);
  HttpTestResponse one;
  // The explicit length (1 + 3 + 1 + 5 + 1 + 5 = 16) keeps the bytes behind the embedded zero.
  // Without it the body would end at "first", and a copy that stops at a zero would still pass.
  one.body = std::string("\x89PNG first\0bytes", 16);
  server_.Serve("/a/first.png", one);
  HttpTestResponse two;
  two.body = std::string(100000, 'j');
  two.chunked = true;  // no Content-Length: complete all the same
  server_.Serve("/b/second.jpg", two);
  HttpTestResponse missing;
  missing.status = 404;
  server_.Serve("/c/third.jpg", missing);
  PhotoDownloader downloader(pool_, nullptr);
  Wire(downloader);
  // Files are numbered by place in this list, so the 404 at place 3 leaves 003.jpg unused instead
  // of shifting later names.
  downloader.DownloadUrls({server_.Url("/a/first.png"), server_.Url("/b/second.jpg"),
                           server_.Url("/c/third.jpg"), server_.Url("/d/skipped")},
                          folder_.path());
  // The address without a picture name is never fetched, but counts as failed.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return results_.size() == 4; }, 10s));
  EXPECT_EQ(downloader.ok_count(), 2);
  EXPECT_EQ(downloader.failed_count(), 2);
  // The start is announced once for the whole batch, not once per photo.
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(testing_support::ReadFileBytes(folder_ / "001.png"), one.body);
  EXPECT_EQ(testing_support::ReadFileBytes(folder_ / "002.jpg"), two.body);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "003.jpg"));
  EXPECT_EQ(server_.request_count("/d/skipped"), 0);
}

TEST_F(PhotoDownloaderTest, CancelDropsQueuedPhotosAndTheRunningOneLeavesNoFile) {
  // A single worker makes the three quick photos wait behind the slow one, so they are still
  // queued at the cancel.
  pool_->Start(1);
  HttpTestResponse slow;
  slow.body = "slow photo";
  slow.delay = 300ms;
  server_.Serve("/slow.jpg", slow);
  HttpTestResponse quick;
  quick.body = "quick";
  server_.Serve("/quick.jpg", quick);
  auto downloader = std::make_unique<PhotoDownloader>(pool_, nullptr);
  Wire(*downloader);
  downloader->DownloadUrls({server_.Url("/slow.jpg"), server_.Url("/quick.jpg"),
                            server_.Url("/quick.jpg"), server_.Url("/quick.jpg")},
                           folder_.path());
  // Once the server has seen the request, the first task is really running, and the 300 ms delay
  // leaves time to cancel it. Cancelling sooner could catch it while still queued.
  ASSERT_TRUE(WaitUntil([&] { return server_.request_count("/slow.jpg") == 1; }, 5s));
  downloader->Cancel();
  // The running task ends after the slow answer; a task that saw the cancel deletes its file.
  std::atomic<bool> drained{false};
  // With one worker, this marker can run only when the slow task has ended.
  pool_->Post([&] { drained = true; });
  ASSERT_TRUE(WaitUntil([&] { return drained.load(); }, 5s));
  // The condition is never true, so this waits the full 50 ms and gives a stray callback time to
  // show up.
  WaitUntilProcessingEvents([] { return false; }, 50ms);
  EXPECT_TRUE(results_.empty());
  EXPECT_EQ(server_.request_count("/quick.jpg"), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "001.jpg"));
  EXPECT_TRUE(downloader->cancelled());
}

TEST_F(PhotoDownloaderTest, ReadsThePhotoListAndCountsWhatItFound) {
  pool_->Start(2);
  HttpTestResponse photo;
  photo.body = "p";
  server_.Serve("/1.jpg", photo);
  struct Case {
    const char* name;
    std::optional<std::string> response;
    std::vector<int> counts;
    // How many results to wait for, one per photo found.
    std::size_t photos;
  };
  const std::string one = R"({"data":[{"pid":"5","src_small":"s","src":"m","src_big":")" +
                          server_.Url("/1.jpg") + R"(","caption":"c"}]})";
  const Case cases[] = {{"one photo", one, {1}, 1},
                        {"empty list", R"({"data":[]})", {0}, 0},
                        {"unparsable", "{not json", {0}, 0},
                        {"request failed", std::nullopt, {0}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only these two lists start afresh for each case; starts_ adds up over all of them and is
    // checked at the end.
    counts_.clear();
    results_.clear();
    PhotoDownloader downloader(pool_, nullptr);
    Wire(downloader);
    downloader.OnPhotoListLoaded(c.response);
    ASSERT_TRUE(WaitUntilProcessingEvents(
        [&] { return counts_.size() == c.counts.size() && results_.size() == c.photos; }, 5s));
    // The wait above ends as soon as the sizes fit; a surplus count would arrive in these extra 20
    // ms and fail the comparison.
    WaitUntilProcessingEvents([] { return false; }, 20ms);
    EXPECT_EQ(counts_, c.counts);
  }

  // Records handed over directly: one with an error code ends the walk and starts nothing.
  counts_.clear();
  PhotoDownloader downloader(pool_, nullptr);
  Wire(downloader);
  PhotoStruct good;
  good.src_big = server_.Url("/1.jpg");
  PhotoStruct bad;
  bad.error = 190;
  // The walk counts the first record, stops at the error and never reaches the third, so the count
  // is 1 although nothing is downloaded.
  downloader.OnPhotos(0, {good, bad, good});
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return counts_.size() == 1; }, 5s));
  EXPECT_EQ(counts_[0], 1);
  EXPECT_EQ(starts_, 1);  // only the "one photo" case started downloads
}

}  // namespace
}  // namespace jwbase
