// The hover card end to end: the card fetches a friend's card from the local service's sidebar
// page, shows its note and fetches the album pictures one after the other; a late reply for the
// friend shown before changes nothing. And the full card on a real X server, as a picture.
#include "base/service_settings.h"
#include "contacts/info_card_panel.h"
#include "contacts_test_env.h"
#include "ctrls/user_image.h"
#include "storage/buddy.h"
#include "support/local_service.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "ui/rich_text_view.h"

#include <QCursor>

#include <gtest/gtest.h>

#include <fstream>

namespace contacts {
namespace {

using jwtalk::Buddy;
using testing_support::LocalService;

constexpr int kFriendUid = 100001;
constexpr int kSlowCardUid = 190000;  // the service answers this card late

// The web half of the local service, trusted, and a card whose client reads its web site.
class HoverCardServiceFixture {
 public:
  HoverCardServiceFixture()
      : service_(client.dir.path() / "service", {.half = LocalService::Half::kWebOnly}) {}
  ~HoverCardServiceFixture() {
    if (started_) jwbase::SetServiceSettings(saved_);
  }

  bool Start() {
    if (!service_.Start()) return false;
    saved_ = jwbase::GetServiceSettings();
    started_ = true;
    jwbase::ServiceSettings settings = saved_;
    settings.ca_bundle = service_.ca_cert().string();
    jwbase::SetServiceSettings(settings);
    client.web_site = service_.Setting("web_root");
    client.own_jid = "-100000@chat.localhost";
    client.ticket_prefix = "https://gadget.test/redirects?to=";
    owner.setGeometry(400, 100, 200, 400);
    owner.show();
    card = std::make_unique<InfoCardPanel>(&owner, &client);
    return true;
  }

  // A friend of the data set, known to the user directory.
  Buddy* Friend(int uid, const std::string& name) {
    Buddy* buddy = client.Add(uid, name, {"Friends"});
    client.SetPresence(buddy, 5);
    client.directory[-uid] = "";
    return buddy;
  }

  // How often the service was asked for `path`, and the query of the last time.
  int Requests(const std::string& path, std::string* query = nullptr) const {
    std::ifstream log(service_.state() / "web-requests.jsonl");
    std::string line;
    int count = 0;
    while (std::getline(log, line)) {
      if (line.find("\"path\": \"" + path + "\"") == std::string::npos) continue;
      ++count;
      if (query != nullptr) {
        const size_t at = line.find("\"query\": ");
        *query = line.substr(at + 9, line.find('}', at) - at - 8);
      }
    }
    return count;
  }

  // Waits with the mouse resting on the list, whose window stays active (the offscreen
  // platform hands the activation to the card when it opens), so that the card's hover check
  // keeps it up.
  bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
    QCursor::setPos(owner.geometry().center());
    return testing_support::WaitUntilProcessingEvents(
        [&] {
          if (!owner.isActiveWindow()) owner.activateWindow();
          return done();
        },
        std::chrono::seconds(seconds));
  }

  [[nodiscard]] const std::string& web_url() const { return service_.web_url(); }

  TestClient client;
  QWidget owner;
  std::unique_ptr<InfoCardPanel> card;

 private:
  LocalService service_;
  jwbase::ServiceSettings saved_;
  bool started_ = false;
};

bool HasPicture(InfoCardPanel& card, int i) { return !card.GetThumbnail(i)->image().isNull(); }

TEST(HoverCardServiceTest, TheCardFetchesShowsAndChainsFourAlbums) {
  HoverCardServiceFixture f;
  ASSERT_TRUE(f.Start());
  Buddy* alice = f.Friend(kFriendUid, "Alice Walker");
  f.card->ShowLater(alice, 100, 120, 1);
  ASSERT_TRUE(f.WaitFor([&] { return f.card->card_data().owner == kFriendUid; }));

  std::string query;
  EXPECT_EQ(f.Requests("/www/ajax/chat/hovercard/sidebar.php", &query), 1);
  EXPECT_EQ(query, R"({"__a": "1", "__user": "100000", "ids[0]": "100001"})");
  const InfoCardData& data = f.card->card_data();
  EXPECT_FALSE(data.note_title.empty());
  EXPECT_EQ(data.album_images.size(), 6u);
  EXPECT_EQ(data.network_urls.size(), 1u);
  EXPECT_FALSE(f.card->note_title().toPlainText().isEmpty());
  EXPECT_EQ(f.card->size(), InfoCardPanel::kFullSize) << "a note and albums need the full card";

  // The six albums: 1 is there, 2 is missing (404), 3 moved (302, not followed), 4 is there.
  ASSERT_TRUE(f.WaitFor([&] { return f.card->album_counter() >= 4; }));
  Pump(500);  // the event loop runs on a little: nothing more comes
  EXPECT_EQ(f.card->album_counter(), 4);
  EXPECT_EQ(f.Requests("/missing/album.png"), 1);
  EXPECT_EQ(f.Requests("/moved/album.png"), 1);
  EXPECT_EQ(f.Requests("/picture/" + std::to_string(kFriendUid) + ".png"), 2)
      << "albums 1 and 4; 5 and 6 are never asked for";
  ASSERT_TRUE(f.WaitFor([&] { return HasPicture(*f.card, 3); }, 5));  // it fades in
  EXPECT_TRUE(HasPicture(*f.card, 0));
  EXPECT_FALSE(HasPicture(*f.card, 1));
  EXPECT_FALSE(HasPicture(*f.card, 2));

  // The note's link goes through the ticket redirect; other links open nothing.
  f.card->OpenAlbum(0);
  f.card->OpenAlbum(1);
  ASSERT_EQ(f.client.pages.size(), 1u) << "an empty thumbnail opens nothing";
  EXPECT_EQ(f.client.pages[0], data.album_pages[0]);
  for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "x^ [@6 y]"}) {
    f.card->note_title().WhenLink(link);
  }
  EXPECT_EQ(f.client.pages.size(), 1u);
}

TEST(HoverCardServiceTest, ALateReplyForTheFriendShownBeforeChangesNothing) {
  HoverCardServiceFixture f;
  ASSERT_TRUE(f.Start());
  Buddy* slow = f.Friend(kSlowCardUid, "Sophie Lambert");
  Buddy* alice = f.Friend(kFriendUid, "Alice Walker");
  f.card->ShowLater(slow, 100, 120, 1);
  ASSERT_TRUE(f.WaitFor([&] { return f.card->shown_buddy() == slow; }));
  f.card->ShowLater(alice, 100, 160, 1);
  ASSERT_TRUE(f.WaitFor([&] { return f.card->card_data().owner == kFriendUid; }));
  // The slow card arrives about 1.5 s after it was asked for.
  ASSERT_TRUE(f.WaitFor([&] { return f.card->album_counter() >= 4; }));
  f.WaitFor([] { return false; }, 2);
  EXPECT_EQ(f.Requests("/www/ajax/chat/hovercard/sidebar.php"), 2);
  EXPECT_EQ(f.card->card_data().owner, kFriendUid);
  EXPECT_EQ(f.card->shown_buddy(), alice);
  EXPECT_EQ(f.card->album_counter(), 4) << "no album chain of the other friend";
  EXPECT_EQ(f.Requests("/picture/" + std::to_string(kSlowCardUid) + ".png"), 0);
}

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;
using testing_support::SaveWindowPng;

TEST(HoverCardScreensRun, CardWithNoteThumbnailsAndVip) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  HoverCardServiceFixture f;
  ASSERT_TRUE(f.Start());
  Buddy* alice = f.Friend(kFriendUid, "Alice Walker");
  Buddy record = *alice;
  record.vip = -3;
  record.status = "Back on Monday";
  f.client.model->UpdateBuddy(record);
  f.card->ShowLater(alice, 100, 120, 1);
  ASSERT_TRUE(f.WaitFor([&] { return f.card->album_counter() >= 4 && HasPicture(*f.card, 3); }));
  f.WaitFor([] { return false; }, 1);  // the last fade
  EXPECT_TRUE(SaveWindowPng(*f.card, "contacts_hover_card_full"));

  // A card whose four albums all load: four pictures of the service's people.
  std::string albums;
  for (int i = 1; i <= 4; ++i) {
    const std::string picture = f.web_url() + "picture/" + std::to_string(100000 + i) + ".png";
    albums += "<album title=\"A" + std::to_string(i) + "\" img=\"" + picture + "\" page=\"" +
              picture + "\"/>";
  }
  f.card->OnCardReply(200, "<card owner=\"100001\"><networks/><blog title=\"Weekend photos\" "
                           "href=\"https://www.zarn.test/notes/1\"><content>Four albums from "
                           "the trip, 周末去爬山</content></blog><albums>" +
                               albums + "</albums></card>");
  ASSERT_TRUE(f.WaitFor([&] { return HasPicture(*f.card, 1) && HasPicture(*f.card, 3); }));
  f.WaitFor([] { return false; }, 1);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(HasPicture(*f.card, i)) << i;
  EXPECT_TRUE(SaveWindowPng(*f.card, "contacts_hover_card_four_albums"));
}

}  // namespace
}  // namespace contacts
