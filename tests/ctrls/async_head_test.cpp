// A user's head picture through the real head-image downloader and the loopback server.
#include "ctrls/async_head.h"

#include "base/head_image_directory.h"
#include "base/head_image_downloader.h"
#include "base/http_keeper.h"
#include "png_bytes.h"
#include "storage/jid_convert.h"
#include "support/http_test_server.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

using namespace std::chrono_literals;

// The contact model as the head downloader sees it: every contact has a picture address.
class Contacts final : public jwbase::HeadImageDirectory {
 public:
  std::optional<std::string> ContactPhoto(const std::string& jid) override {
    // An unknown contact gives no value, which differs from a contact whose stored address is
    // empty.
    const auto it = photos.find(jid);
    return it == photos.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void SetContactPhoto(const std::string& jid, const std::string& url) override {
    photos[jid] = url;
  }
  std::optional<User> LookupUser(std::int64_t) override { return std::nullopt; }
  void AddContact(const std::string&, const User&, const std::string&) override {}
  void RefreshVCardIfStale(const std::string&) override {}
  std::map<std::string, std::string> photos;
};

// The keeper is declared before the downloader that holds its address, so it is destroyed after
// it.
class Client final : public jwtalk::HeadCtrlClient {
 public:
  explicit Client(Contacts& contacts) : downloader(contacts, 50) {
    downloader.UseKeeperForTesting(&keeper);
  }
  jwbase::CachedHeadDownloader& GetHeadDownloader(int size) override {
    // Records each request, so that the test can check which size the control asks for and how
    // often.
    sizes.push_back(size);
    return downloader;
  }
  std::string MakeTicketRedirectUrl(const std::string& url) override {
    return "http://127.0.0.1:1/redirect?ticket=T&to=" + url;
  }
  jwbase::HttpKeeper keeper{"", 0};
  jwbase::CachedHeadDownloader downloader;
  std::vector<int> sizes;
};

TEST(AsyncHead, LoadsTheUsersPictureAndOffersTheLinkOnlyWithoutARightClickAction) {
  // The first run only starts this test again on a virtual X server and reports its result.
  // Everything below runs in that child process.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  testing_support::HttpTestServer server;
  testing_support::HttpTestResponse png;
  png.body = ctrls_test::PngBytes(64, 64, Qt::red);
  server.Serve("/head.png", png);
  Contacts contacts;
  // Stored under the jid text that the control derives from the number 1234. With any other key
  // the downloader would find no address.
  contacts.photos[jwtalk::UidToJidText("1234")] = server.Url("/head.png");
  Client client(contacts);
  QWidget window;
  window.resize(90, 70);
  // The window owns the control and is declared after the client, so the control is destroyed
  // while the client is still alive.
  auto* owned = new jwtalk::AsyncHeadCtrl(client, std::int64_t{1234}, 50, &window);
  jwtalk::AsyncHeadCtrl& head = *owned;
  head.move(20, 10);
  // The constructor asks for the downloader exactly once, with the control's own size.
  EXPECT_EQ(client.sizes, std::vector<int>{50});
  EXPECT_EQ(head.key(), jwtalk::UidToJidText("1234"));
  EXPECT_TRUE(head.GetLink().starts_with("http://127.0.0.1:1/redirect?ticket=T&to="));
  EXPECT_TRUE(head.GetLink().ends_with("1234"));
  EXPECT_EQ(head.computed_size(), QSize(50, 50));
  EXPECT_EQ(head.cursor().shape(), Qt::PointingHandCursor);

  head.resize(head.GetStdSize());
  window.show();  // the first paint takes the entry
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return !head.GetImage().isNull(); }, 5s));
  // Still one request, although the control may have been painted several times while the picture
  // was on its way.
  EXPECT_EQ(server.request_count("/head.png"), 1);

  int right_clicks = 0;
  // Setting an action replaces the link behaviour, which the cursor shows by changing from the
  // hand to the arrow. The press alone runs the action; no release is sent.
  head.SetRightClick([&] { ++right_clicks; });
  EXPECT_EQ(head.cursor().shape(), Qt::ArrowCursor);
  QTest::mousePress(&head, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(right_clicks, 1);
  const QImage plain = head.GetImage();
  // The enter event is sent directly, so the hover state does not depend on where the real pointer
  // is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&head, &enter);
  EXPECT_EQ(head.GetImage().size(), plain.size());  // the hover frame is drawn over it
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "async_head"));
}

}  // namespace
