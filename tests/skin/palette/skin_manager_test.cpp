/*
 * Checks paging, deletion, merging and animated changes in SkinManager, which lists stock skins,
 * and UserSkinManager, which lists a user's own rows. Helpers fill the databases directly, through
 * their own objects and the same keys, and the manager then has to load or merge what they wrote.
 * Announcements records the signals of one manager, so tests can count page loads and compare
 * colours, images and transition frames. Transitions run on a manual clock, which makes each step
 * happen at a known time.
 */
#include "db/database.h"
#include "palette_test_support.h"
#include "skin/palette/skin_database.h"
#include "skin/palette/user_skin_manager.h"
#include "support/qt_application.h"
#include "ui/ui_clock.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace {

using namespace palette_test;
using skin::SkinEntry;
using skin::UserSkinManager;

// Initialising this constant makes the call before main runs, early enough for the test
// environment to be registered.
const bool kQtApplication = testing_support::AddQtApplicationEnvironment("skin_palette_tests");

constexpr int64_t kUid = 4711;
const std::string kUserKey = "4711test-key";

// Records what a manager announces.
struct Announcements : sigslot::has_slots<> {
  // Only signals sent after construction are recorded, so where a test creates this object decides
  // what its counts include. As a has_slots it disconnects itself when destroyed.
  explicit Announcements(skin::SkinManager& manager) {
    manager.PageLoaded.connect(this, &Announcements::OnPage);
    manager.CurrentColorChanged.connect(this, &Announcements::OnColor);
    manager.CurrentImageChanged.connect(this, &Announcements::OnImage);
    manager.PreviewColorChanged.connect(this, &Announcements::OnPreviewColor);
    manager.TransitionFrame.connect(this, &Announcements::OnFrame);
  }
  void OnPage() { ++pages; }
  void OnColor(QColor color) { colors.push_back(color); }
  void OnImage(int id) { images.push_back(id); }
  void OnPreviewColor(QColor) { ++previews; }
  void OnFrame(QImage picture, QColor color) { frames.push_back({picture, color}); }

  int pages = 0;
  int previews = 0;
  std::vector<QColor> colors;
  std::vector<int> images;
  std::vector<std::pair<QImage, QColor>> frames;
};

class SkinManagers : public ::testing::Test {
 protected:
  // Stock skins (id, position) with a 2 × 2 picture each.
  void AddStockSkins(const std::vector<std::pair<int, int>>& skins) {
    // Uses a database object of its own, so it can also add skins while a manager is alive. The
    // manager does not learn of them until it merges or reloads.
    skin::VeinDatabase veins(home_.app_data(), kTestKey);
    ASSERT_TRUE(veins.RunLocked([&](SQLite::Database& connection) {
      SQLite::Statement insert(connection, "INSERT INTO veinimages VALUES (?, ?, ?, ?, ?, ?, ?)");
      for (const auto& [id, position] : skins) {
        insert.bind(1, id);
        insert.bind(2, "stock " + std::to_string(id));
        insert.bind(3, "#0895d8");
        insert.bind(4, "#000000");
        insert.bind(5, PngBytes(2, 2, Qt::red));
        insert.bind(6, PngBytes(1, 1, Qt::red));
        insert.bind(7, position);
        insert.exec();
        insert.reset();
      }
    }));
  }

  // Rows get rising ids in the order of insertion, so own 1 is the oldest and the highest number
  // the newest.
  void AddUserSkins(int count) {
    skin::UserSkinDatabase skins(home_.app_data());
    skins.SetUser(kUid, kUserKey);
    ASSERT_TRUE(skins.RunLocked([&](SQLite::Database& connection) {
      for (int i = 0; i < count; ++i) {
        SkinEntry entry;
        entry.type = SkinEntry::kUserMade;
        entry.record.name = "own " + std::to_string(i + 1);
        entry.record.base_color = QColor(i, 0, 0);
        entry.record.picture_bytes = PngBytes(3, 3, Qt::green);
        entry.record.thumbnail_bytes = PngBytes(1, 1, Qt::green);
        skin::UserSkinDatabase::InsertSkin(connection, entry);
      }
    }));
  }

  // Reads the file past the manager, so it also counts rows that are marked deleted and no longer
  // listed. The condition is a full WHERE clause or empty.
  int RowCount(const char* condition) {
    SQLite::Database connection =
        db::OpenDatabase(home_.app_data() + "/users/4711/skins.db", kUserKey);
    return connection.execAndGet(std::string("SELECT count(*) FROM skins ") + condition).getInt();
  }

  SkinHome home_;
};

TEST_F(SkinManagers, FifteenSkinsMakeTwoPagesAndAPageBeyondTheLastLoadsTheLast) {
  AddUserSkins(15);
  UserSkinManager manager(home_.app_data(), kTestKey);
  EXPECT_EQ(manager.PageCount(), 0);  // no user yet
  manager.SetUser(kUid, kUserKey);
  Announcements seen(manager);
  manager.Reload();
  // A page has 14 slots, so 15 skins need 2 pages: own 15 down to own 2 on the first, own 1 alone
  // on the second.
  EXPECT_EQ(manager.PageCount(), 2);
  EXPECT_EQ(manager.current_page(), 1);
  EXPECT_EQ(manager.GetItem(0).record.name, "own 15");  // newest first
  EXPECT_EQ(manager.GetItem(13).record.name, "own 2");
  EXPECT_EQ(manager.GetItem(0).record.picture.size(), QSize(3, 3));
  // SkinIdAt counts from 1 across all pages, while GetItem counts slots of the current page from
  // 0. Both 0 and 16 lie outside 1 to 15.
  EXPECT_EQ(manager.SkinIdAt(0), -1);
  EXPECT_EQ(manager.SkinIdAt(16), -1);

  manager.LoadPage(5, false);
  EXPECT_EQ(manager.current_page(), 2);
  EXPECT_EQ(manager.GetItem(0).record.name, "own 1");
  for (int slot = 1; slot < 14; ++slot) {
    EXPECT_EQ(manager.GetItem(slot).id, 0) << slot;
  }
  // One announcement for Reload and one for the page just loaded. Asking for the page already
  // shown adds none unless the second argument forces it.
  EXPECT_EQ(seen.pages, 2);
  manager.LoadPage(2, false);
  EXPECT_EQ(seen.pages, 2);
  manager.LoadPage(2, true);
  EXPECT_EQ(seen.pages, 3);
}

TEST_F(SkinManagers, TheCurrentSkinOnItsPageIsTheOneInMemory) {
  AddUserSkins(2);
  UserSkinManager manager(home_.app_data(), kTestKey);
  manager.SetUser(kUid, kUserKey);
  manager.Reload();
  SkinEntry current = manager.GetItem(1);
  // The new name is never written to the database, so wherever it turns up the entry came from
  // memory.
  current.record.name = "renamed in memory";
  manager.SetCurrentSkin(current);
  manager.LoadPage(1, true);  // a page that holds only the current skin and one other
  EXPECT_EQ(manager.GetItem(1).record.name, "renamed in memory");
  EXPECT_EQ(manager.CurrentIndex(), 1);
  EXPECT_EQ(manager.FindSkin(current.id).record.name, "renamed in memory");
  // Slot 0 holds the other, newer skin; with it gone the current skin is alone on its page.
  ASSERT_TRUE(manager.DeleteSkin(manager.GetItem(0).id));
  manager.Reload();
  EXPECT_EQ(manager.SkinCount(), 1);
  EXPECT_EQ(manager.GetItem(0).record.name, "renamed in memory");  // the page held only it
}

TEST_F(SkinManagers, StockSkinsAreCopiedOnceAndADeletedCopyStaysHidden) {
  AddStockSkins({{10, 3}, {11, 1}, {12, 2}});
  AddUserSkins(1);
  UserSkinManager manager(home_.app_data(), kTestKey);
  manager.SetUser(kUid, kUserKey);
  EXPECT_TRUE(manager.MergeStockSkins());
  EXPECT_EQ(RowCount("WHERE type = 0"), 3);
  ASSERT_EQ(manager.SkinCount(), 4);
  // Newest first yet ascending by position means the copies were inserted from the highest
  // position down: 10 at 3, then 12 at 2, then 11 at 1.
  manager.LoadPage(1, true);
  // Newest row first: the copies in ascending position, then the user's older own skin.
  EXPECT_EQ(manager.GetItem(0).record.stock_id, 11);
  EXPECT_EQ(manager.GetItem(1).record.stock_id, 12);
  EXPECT_EQ(manager.GetItem(2).record.stock_id, 10);
  EXPECT_EQ(manager.GetItem(2).record.picture.size(), QSize(2, 2));  // the bytes came along
  EXPECT_EQ(manager.GetItem(3).type, SkinEntry::kUserMade);

  EXPECT_TRUE(manager.MergeStockSkins());
  // Three copies and one own skin: the second merge added nothing.
  EXPECT_EQ(RowCount(""), 4);

  // Both ids are taken before the first deletion, since the slots may hold other skins afterwards.
  const int copy_of_11 = manager.GetItem(0).id;
  const int own = manager.GetItem(3).id;
  ASSERT_TRUE(manager.DeleteSkin(copy_of_11));
  ASSERT_TRUE(manager.DeleteSkin(own));
  // A deleted stock copy keeps its row, flagged, so that the next merge still finds it and does
  // not copy the skin again. A user's own skin has no such source and its row is removed.
  EXPECT_EQ(RowCount("WHERE isdelete = 1"), 1);
  EXPECT_EQ(RowCount("WHERE type = 1"), 0);
  AddStockSkins({{13, 4}});
  EXPECT_TRUE(manager.MergeStockSkins());
  EXPECT_EQ(RowCount("WHERE type = 0"), 4);
  EXPECT_EQ(manager.SkinCount(), 3);  // 12, 10 and the new 13; 11 stays hidden

  EXPECT_TRUE(manager.DeleteSkin(manager.SkinIdAt(1)));
  // An id without a row is refused.
  EXPECT_FALSE(manager.DeleteSkin(9999));
  EXPECT_TRUE(manager.DeleteSkin(manager.SkinIdAt(2)));
  EXPECT_FALSE(manager.DeleteSkin(manager.SkinIdAt(3)));  // the last one
}

TEST_F(SkinManagers, StockPagesListByPositionAndShowAPlainColour) {
  AddStockSkins({{20, 2}, {21, 1}, {22, 2}});
  skin::SkinManager manager(home_.app_data(), kTestKey);
  manager.Reload();
  EXPECT_EQ(manager.PageCount(), 1);
  EXPECT_EQ(manager.GetItem(0).record.stock_id, 21);
  // Two skins at one position both show the one with the smaller id.
  EXPECT_EQ(manager.GetItem(1).record.stock_id, 20);
  EXPECT_EQ(manager.GetItem(2).record.stock_id, 20);
  // Stock skins shown directly have no row in a user database, hence this type; their identity is
  // stock_id.
  EXPECT_EQ(manager.GetItem(0).type, SkinEntry::kNoRow);

  Announcements seen(manager);
  manager.SetColor(QColor(230, 0, 114));
  manager.SetCurrentSkin(SkinEntry());
  // An entry without a picture announces its colour, even the invalid one of an empty entry; the
  // entry with a picture set next announces its image id instead.
  EXPECT_EQ(seen.colors, (std::vector<QColor>{QColor(230, 0, 114), QColor()}));
  manager.SetCurrentSkin(manager.GetItem(0));
  EXPECT_EQ(seen.images, (std::vector<int>{21}));
  SkinEntry preview;
  preview.record.base_color = Qt::yellow;
  manager.PreviewSkin(preview);
  manager.PreviewSkin(preview);
  // Previewing the same entry again is not announced a second time.
  EXPECT_EQ(seen.previews, 1);
}

TEST_F(SkinManagers, ATransitionMixesInFourStepsToAPictureOfBothSizes) {
  ui::ManualClock clock;
  skin::SkinManager manager(home_.app_data(), kTestKey);
  Announcements seen(manager);
  SkinEntry from;
  from.record.base_color = QColor(0, 0, 200);
  // The old picture is one pixel wide and the new one two, so pixel 1 of a frame lies outside the
  // old picture.
  from.record.picture = QImage(1, 1, QImage::Format_ARGB32);
  from.record.picture.fill(QColor(0, 0, 0));
  manager.SetCurrentSkin(from);
  SkinEntry to;
  to.record.stock_id = 3;
  to.record.base_color = QColor(100, 200, 0);
  to.record.picture = QImage(2, 1, QImage::Format_ARGB32);
  to.record.picture.fill(QColor(200, 100, 50));

  manager.ChangeSkin(to);
  // Steps come at 0, 40, 80 and 120 ms and the end at 160, so 200 covers the whole transition.
  clock.Advance(200);
  ASSERT_EQ(seen.frames.size(), 4u);
  // At 20 percent pixel 0 is (40, 20, 10), pixel 1 is (40, 20, 160 + 10 = 170) and the plain
  // colour is (20, 40, 160). The full 100 percent is not a frame: the end sets the new skin
  // itself.
  const int percents[] = {20, 40, 60, 80};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const int p = percents[s];
    const auto& [picture, color] = seen.frames[s];
    ASSERT_EQ(picture.size(), QSize(2, 1));
    // Inside both pictures: black toward (200, 100, 50).
    EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(200 * p / 100, 100 * p / 100, 50 * p / 100));
    // Outside the old picture: the old colour (0, 0, 200) stands in for it.
    EXPECT_EQ(QColor(picture.pixel(1, 0)),
              QColor(200 * p / 100, 100 * p / 100, 200 * (100 - p) / 100 + 50 * p / 100));
    EXPECT_EQ(color, QColor(100 * p / 100, 200 * p / 100, 200 * (100 - p) / 100));
  }
  EXPECT_EQ(seen.images, (std::vector<int>{0, 3}));  // the old picture, then the new
  EXPECT_EQ(manager.GetCurrentSkin().record.stock_id, 3);
}

TEST_F(SkinManagers, ASecondChangeDuringATransitionRunsAgainAfterIt) {
  ui::ManualClock clock;
  skin::SkinManager manager(home_.app_data(), kTestKey);
  Announcements seen(manager);
  // Gives the mix a black start and is itself the first colour recorded, so the end of the first
  // transition is found at index 1.
  manager.SetColor(QColor(0, 0, 0));
  SkinEntry first;
  first.record.base_color = QColor(100, 0, 0);
  SkinEntry second;
  second.record.base_color = QColor(0, 100, 0);
  manager.ChangeSkin(first);  // steps at 0, 40, 80, 120; ends at 160
  clock.Advance(60);
  manager.ChangeSkin(second);
  clock.Advance(40);  // the step at 80 already mixes toward the second
  ASSERT_EQ(seen.frames.size(), 3u);
  // The third step is at 60 percent: black toward (0, 100, 0) gives (0, 60, 0), with no red left
  // from the first target.
  EXPECT_EQ(seen.frames[2].second, QColor(0, 60, 0));
  clock.Advance(80);  // 180: the first transition ended with the second entry
  ASSERT_EQ(seen.colors.size(), 2u);
  EXPECT_EQ(seen.colors[1], QColor(0, 100, 0));
  clock.Advance(400);  // its retry ran a second transition to the same entry
  // Two transitions of four steps each.
  EXPECT_EQ(seen.frames.size(), 8u);
  ASSERT_EQ(seen.colors.size(), 3u);
  EXPECT_EQ(seen.colors[2], QColor(0, 100, 0));
}

}  // namespace
