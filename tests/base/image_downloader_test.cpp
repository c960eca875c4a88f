/*
 * Checks the downloader that turns picture addresses and local files into shared entries. Get
 * returns an entry, a web picture arrives in it later, and the entry reports the outcome through
 * its signals, which EntryWatch counts. Other tests read the log, through a Qt message handler or
 * a log sink, or count the live requests of the process. Signals raised inside Get come before a
 * watch can be connected, so a test that needs such a signal has to trigger it again.
 */
#include "base/image_downloader.h"

#include "base/async_http_request.h"
#include "base/http_keeper.h"
#include "http_test_helpers.h"
#include "net/logging.h"
#include "qt_app.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QImage>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace jwbase {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

// Counts the signals of one entry.
struct EntryWatch : sigslot::has_slots<> {
  // Hears only what is raised after construction. It is declared after the entry reference it
  // watches, so it goes first.
  explicit EntryWatch(ImageEntry& entry) {
    entry.WhenChanged.connect(this, &EntryWatch::OnChanged);
    entry.WhenFailed.connect(this, &EntryWatch::OnFailed);
    entry.WhenTextChanged.connect(this, &EntryWatch::OnText);
  }
  void OnChanged() { ++changed; }
  void OnFailed() { ++failed; }
  void OnText() { ++texts; }
  int changed = 0;
  int failed = 0;
  int texts = 0;
};

// A Qt message handler is a plain function and cannot capture a local vector, so the target is
// passed through this pointer. While it is null, messages are dropped.
std::vector<std::string>* captured_log = nullptr;
void CaptureLog(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (captured_log != nullptr) {
    captured_log->push_back(text.toStdString());
  }
}

class CachedImageDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_test::EnsureQtApp();
    downloader_.UseKeeperForTesting(&keeper_);
  }

  // Declared before downloader_, which keeps using it through a pointer, and so destroyed after
  // it.
  HttpKeeper keeper_{"", 0};
  HttpTestServer server_;
  CachedImageDownloader downloader_;
};

TEST_F(CachedImageDownloaderTest, TenGetsOfOneUrlWhileItLoadsStartOneRequest) {
  HttpTestResponse png;
  png.body = base_test::EncodedImage(8, 6, Qt::red);
  png.delay = 50ms;
  png.headers.push_back({"Set-Cookie", "pic=1"});
  server_.Serve("/a.png", png);
  const std::string url = server_.Url("/a.png");
  std::vector<CacheRef<ImageEntry>> holders;
  for (int i = 0; i < 10; ++i) {
    holders.push_back(downloader_.Get(url));
  }
  // One watch is enough for all ten holders, because they share one entry; the 50 ms delay leaves
  // time to connect it.
  EntryWatch watch(*holders[0]);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return watch.changed == 1; }, 5s));
  EXPECT_EQ(server_.request_count("/a.png"), 1);
  EXPECT_EQ(holders[5]->image.size(), QSize(8, 6));
  // The cookie sent with the picture ends up in the entry's text, and that raises its own signal,
  // separate from WhenChanged.
  EXPECT_EQ(holders[5]->text, "pic=1");
  EXPECT_EQ(watch.texts, 1);
}

TEST_F(CachedImageDownloaderTest, RaisesWhenFailedAndLogsAFailedDownload) {
  server_.Serve("/missing.png", [] {
    HttpTestResponse r;
    r.status = 404;
    return r;
  }());
  HttpTestResponse junk;
  junk.body = "not a picture";
  server_.Serve("/junk.png", junk);
  std::vector<std::string> log;
  // Set before the handler is installed and cleared after the old one is back, so the handler does
  // not write to a vector that has gone.
  captured_log = &log;
  const auto previous = qInstallMessageHandler(&CaptureLog);
  for (const char* path : {"/missing.png", "/junk.png"}) {
    SCOPED_TRACE(path);
    const auto entry = downloader_.Get(server_.Url(path));
    EntryWatch watch(*entry);
    ASSERT_TRUE(WaitUntilProcessingEvents([&] { return watch.failed == 1; }, 5s));
    EXPECT_TRUE(entry->image.isNull());
  }
  qInstallMessageHandler(previous);
  captured_log = nullptr;
  // Both entries fail, but only the 404 is logged; a body that arrives and cannot be decoded
  // raises WhenFailed without this line.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "[Download Failed]" + server_.Url("/missing.png"));
}

// A picture address is fetched only when it is an http or https address with a host: another
// is refused (its entry fails) and logged without its query.
TEST_F(CachedImageDownloaderTest, RefusesAndLogsAddressesWithoutAHost) {
  std::vector<std::string> lines;
  net::Log::SetSink([&](net::LogSeverity, std::string_view line) { lines.emplace_back(line); });
  const std::string url = server_.Url("/a.png");
  // Skips the three characters of "://", which leaves host, port and path: an address that would
  // work if it had a scheme.
  const std::string without_scheme = url.substr(url.find("://") + 3);
  for (const std::string& address :
       {std::string("photo/1.png?key=secret"), "ftp://" + without_scheme, without_scheme}) {
    SCOPED_TRACE(address);
    lines.clear();
    // The refusal happens inside this call, before a watch exists, so its signal goes unheard here
    // and only its log line is seen.
    const auto entry = downloader_.Get(address);
    EntryWatch watch(*entry);
    downloader_.StartDownload(address);  // a retry, with the holder listening
    EXPECT_EQ(watch.failed, 1);
    // One line from Get and one from the retry.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find("picture address refused"), std::string::npos) << lines[0];
    // The logged address is compared up to the "?"; where there is none, find gives npos and
    // substr takes the whole address.
    EXPECT_NE(lines[0].find(address.substr(0, address.find('?'))), std::string::npos);
    EXPECT_EQ(lines[0].find("secret"), std::string::npos) << "the query stays out of the log";
  }
  // Removes the sink, which refers to the local vector, before that vector goes.
  net::Log::SetSink({});
  // Lets work already posted to the event loop run, so that a request started in spite of the
  // refusal has a chance to show.
  QCoreApplication::processEvents();
  EXPECT_EQ(server_.request_count("/a.png"), 0);
}

// A process-wide downloader goes at exit, when no event loop runs any more: its transfers still
// running must go with it rather than wait for a posted delete.
TEST_F(CachedImageDownloaderTest, ADownloaderGoingWithATransferRunningFreesItAtOnce) {
  HttpTestResponse silent;
  silent.never_answer = true;
  server_.Serve("/slow.png", silent);
  // Measured as a difference, so requests left over from elsewhere in the process do not disturb
  // the test.
  const int before = AsyncHttpRequest::LiveCountForTesting();
  {
    CachedImageDownloader downloader;
    downloader.UseKeeperForTesting(&keeper_);
    const auto entry = downloader.Get(server_.Url("/slow.png"));
    EXPECT_EQ(AsyncHttpRequest::LiveCountForTesting(), before + 1);
  }
  // No events are processed after the block, so a request handed to a posted delete would still be
  // counted here.
  EXPECT_EQ(AsyncHttpRequest::LiveCountForTesting(), before);
}

TEST_F(CachedImageDownloaderTest, DecodesIconsAndLocalFiles) {
  HttpTestResponse ico;
  ico.body = base_test::EncodedImage(16, 16, Qt::green, "ICO");
  // An empty result would mean that Qt could not write the ICO format, which is a matter of the
  // setup and not of the downloader.
  ASSERT_FALSE(ico.body.empty());
  server_.Serve("/favicon.ico", ico);
  const auto icon = downloader_.Get(server_.Url("/favicon.ico"));
  EntryWatch watch(*icon);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return watch.changed == 1; }, 5s));
  EXPECT_EQ(icon->image.size(), QSize(16, 16));

  testing_support::TempDir dir;
  const auto path = (dir / "local.png").string();
  testing_support::WriteFileBytes(path, base_test::EncodedImage(3, 4, Qt::blue));
  // Needs no wait: a local file is already decoded when GetLocal returns.
  const auto local = downloader_.GetLocal(path);
  EXPECT_EQ(local->image.size(), QSize(3, 4));
  // A file that is not there still gives a usable entry, only with a null image.
  const auto absent = downloader_.GetLocal((dir / "absent.png").string());
  EXPECT_TRUE(absent->image.isNull());
}

}  // namespace
}  // namespace jwbase
