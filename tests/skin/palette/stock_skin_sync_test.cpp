/*
 * Exercises the path that brings a server's skin set into the local vein database, at three
 * depths. Some cases hand a ready set straight to the sync function over a database seeded with
 * two rows, and one feeds JSON text to the index reader alone. The rest start a local service,
 * make its certificate the accepted one, start the sync through a manager and pump events until
 * the loader is done. Results are then mostly read back from the database, with captured log lines
 * showing which branch ran. The service settings are shared by the whole process, so the fixture
 * that changes them restores them.
 */
#include "skin/palette/stock_skin_sync.h"

#include "base/async_http_request.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "db/database.h"
#include "palette_test_support.h"
#include "skin/palette/async_skin_loader.h"
#include "skin/palette/server_skin_reader.h"
#include "skin/palette/user_skin_manager.h"
#include "support/local_service.h"
#include "support/wait_until.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace palette_test;
using skin::ServerSkin;
using skin::ServerSkinSet;
using testing_support::LocalService;

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture is 4x4 and the thumbnail 2x2, so a size read back from the database tells which of
// the two was stored.
ServerSkin Skin(int id, int position, const std::string& name, const std::string& color) {
  ServerSkin skin;
  skin.id = id;
  skin.position = position;
  skin.name = name;
  skin.base_color = color;
  skin.picture_bytes = PngBytes(4, 4, Qt::red);
  skin.thumbnail_bytes = PngBytes(2, 2, Qt::red);
  return skin;
}

class StockSkinSync : public ::testing::Test {
 protected:
  // Seeds two rows whose texts later comparisons repeat exactly. The INSERT names no columns, so
  // its values have to follow the column order of the table.
  StockSkinSync() {
    veins_.RunLocked([](SQLite::Database& connection) {
      connection.exec(
          "INSERT INTO veinimages VALUES (1, 'sea', '#0895d8', '#000000', '', '', 1),"
          " (2, 'leaf', '#87b62c', '#000000', '', '', 2)");
    });
  }

  // id -> "name|basecolor|pos"
  std::map<int, std::string> Rows() {
    // Opens a connection of its own, so the result shows what reached the database file and not
    // what veins_ may hold in memory.
    std::map<int, std::string> rows;
    SQLite::Database connection = db::OpenDatabase(home_.VeinDbPath(), kTestKey);
    SQLite::Statement query(connection, "SELECT id, name, basecolor, pos FROM veinimages");
    while (query.executeStep()) {
      rows[query.getColumn(0).getInt()] = query.getColumn(1).getString() + "|" +
                                          query.getColumn(2).getString() + "|" +
                                          query.getColumn(3).getString();
    }
    return rows;
  }

  // Has to stand before veins_: members are built in this order, and the initialiser of veins_
  // already asks for the app data path.
  SkinHome home_;
  skin::VeinDatabase veins_{home_.app_data(), kTestKey};
};

TEST_F(StockSkinSync, ANewerSetInsertsNewSkinsAndUpdatesChangedOnes) {
  LogCapture log;
  // The stored version is "1.000" as well, so an equal version changes nothing: the call answers
  // false and skin 3 is not inserted.
  EXPECT_FALSE(skin::SyncServerSkins(veins_, {"1.000", {Skin(3, 3, "new", "#ffaa00")}}));
  EXPECT_EQ(Rows().size(), 2u);

  const ServerSkinSet set{"1.1",
                          {Skin(1, 1, "sea", "#0895D8"),   // the same, colour in capitals
                           Skin(2, 7, "leaf", "#87b62c"),  // moved
                           Skin(3, 3, "new", "#ffaa00")}};
  ASSERT_TRUE(skin::SyncServerSkins(veins_, set));
  EXPECT_TRUE(log.Contains("SyncServerSkins start:1 to 1.1"));
  // Skin 1 keeps the lower-case colour of the seeded row, since a difference in case alone is not
  // written. Skin 2 goes from position 2 to 7, and skin 3 is new.
  EXPECT_EQ(Rows(), (std::map<int, std::string>{
                        {1, "sea|#0895d8|1"}, {2, "leaf|#87b62c|7"}, {3, "new|#ffaa00|3"}}));
  std::map<int32_t, skin::SkinRecord> stored;
  ASSERT_TRUE(veins_.LoadVeins(stored, "id, img, thumbnail", "WHERE id = 3", false));
  EXPECT_EQ(stored[3].picture.size(), QSize(4, 4));
  EXPECT_EQ(veins_.LoadSkinVersion(), "1.000");  // storing the version is the loader's step
}

TEST_F(StockSkinSync, RemovedAndMalformedSkins) {
  ServerSkin removed_new = Skin(3, 3, "gone", "#000000");
  removed_new.removed = true;
  ServerSkin removed_stored = Skin(1, 1, "sea renamed", "#0895d8");
  removed_stored.removed = true;
  const ServerSkin malformed = Skin(2, 2, "leaf", "green");
  ASSERT_TRUE(skin::SyncServerSkins(veins_, {"2", {removed_new, removed_stored, malformed}}));
  // A removed skin that is not stored is not inserted. A removed one that is stored stays in the
  // table and still takes the new name. The unreadable colour is written as the text it came with.
  EXPECT_EQ(Rows(),
            (std::map<int, std::string>{{1, "sea renamed|#0895d8|1"}, {2, "leaf|green|2"}}));
  std::map<int32_t, skin::SkinRecord> stored;
  ASSERT_TRUE(veins_.LoadVeins(stored, "id, basecolor", "", false));
  // QColor itself knows the name "green", so an invalid colour here shows that the database reader
  // does not accept colour names.
  EXPECT_FALSE(stored[2].base_color.isValid());
}

TEST_F(StockSkinSync, AStatementFailingMidListLeavesTheFileAsItWas) {
  // Comparing the bytes of the whole file is stricter than comparing rows. By the time the second
  // skin 5 fails, skin 2 has been moved to position 9 and the first skin 5 inserted, and neither
  // change may remain.
  const std::string before = FileBytes(home_.VeinDbPath());
  // The second insert of one id breaks the key in the middle of the list.
  const ServerSkinSet set{"1.1",
                          {Skin(2, 9, "moved", "#87b62c"), Skin(5, 5, "a", "#000000"),
                           Skin(5, 6, "b", "#000000"), Skin(6, 6, "c", "#000000")}};
  EXPECT_FALSE(skin::SyncServerSkins(veins_, set));
  EXPECT_EQ(FileBytes(home_.VeinDbPath()), before);
}

TEST(SkinIndex, RefusesAnUnusableIndexAndLeavesOutBadSkins) {
  // Builds a valid entry with id 7. The caller adds the last fields, so the text passed in must
  // not end with a comma.
  const auto entry = [](const std::string& fields) {
    return R"({"id": 7, "pos": 1, "name": "ok", "basecolor": "#123456", "package": "p.zip", )" +
           fields + "}";
  };
  const auto index = [](const std::string& version, const std::string& skins) {
    return R"({"version": ")" + version + R"(", "skins": [)" + skins + "]}";
  };
  EXPECT_TRUE(skin::ReadSkinIndex(index("1.1", entry(R"("removed": false)"))));
  // The 501 entries come to roughly 48 KB, far below the size limit, so it is their number that
  // gets the index refused. All share id 7, which means entries are counted before repeated ids
  // are dropped.
  std::string many;
  for (int i = 0; i < 501; ++i) {
    many += (i ? "," : "") + entry(R"("removed": false)");
  }
  struct Whole {
    const char* label;
    std::string json;
  };
  // Each of these spoils the index as a whole, so no set comes back. In the last case the added
  // blanks are still valid JSON, which leaves the length as the only reason to refuse it.
  const std::vector<Whole> unusable = {
      {"not json", "<skins/>"},
      {"three parts", index("1.1.1", "")},
      {"letters", index("v2", "")},
      {"seventeen characters", index("1.0000000000000000", "")},
      {"501 skins", index("1.1", many)},
      {"larger than 256 KiB", index("1.1", "") + std::string(256 * 1024, ' ')},
  };
  for (const Whole& c : unusable) {
    EXPECT_FALSE(skin::ReadSkinIndex(c.json)) << c.label;
  }

  // A fault in one entry costs only that entry. 2147483648 is one more than a signed 32-bit id can
  // hold.
  const std::vector<std::pair<const char*, std::string>> bad_skins = {
      {"id 0", R"({"id": 0, "pos": 1, "name": "a", "basecolor": "#000000", "package": "p.zip"})"},
      {"id 2^31",
       R"({"id": 2147483648, "pos": 1, "name": "a", "basecolor": "#000000", "package": "p.zip"})"},
      {"id 1.5",
       R"({"id": 1.5, "pos": 1, "name": "a", "basecolor": "#000000", "package": "p.zip"})"},
      {"name of 65 bytes", R"({"id": 1, "pos": 1, "name": ")" + std::string(65, 'x') +
                               R"(", "basecolor": "#000000", "package": "p.zip"})"},
      {"control character",
       R"({"id": 1, "pos": 1, "name": "a\u0007", "basecolor": "#000000", "package": "p.zip"})"},
      {"colour", R"({"id": 1, "pos": 1, "name": "a", "basecolor": "red", "package": "p.zip"})"},
      {"package ../x",
       R"({"id": 1, "pos": 1, "name": "a", "basecolor": "#000000", "package": "../x"})"},
      {"package /etc/x",
       R"({"id": 1, "pos": 1, "name": "a", "basecolor": "#000000", "package": "/etc/x"})"},
      {"package a\\b",
       R"({"id": 1, "pos": 1, "name": "a", "basecolor": "#000000", "package": "a\\b"})"},
      {"package with NUL",
       R"({"id": 1, "pos": 1, "name": "a", "basecolor": "#000000", "package": "a\u0000b"})"},
      {"the same id again", entry(R"("removed": true)")},
  };
  for (const auto& [label, skin_json] : bad_skins) {
    // The good entry with id 7 goes first and has to survive alone. For the repeated id, the count
    // of one shows that the two entries do not both get in.
    const auto set =
        skin::ReadSkinIndex(index("1.1", entry(R"("removed": false)") + "," + skin_json));
    ASSERT_TRUE(set) << label;
    ASSERT_EQ(set->skins.size(), 1u) << label;
    EXPECT_EQ(set->skins[0].id, 7) << label;
  }
  // The character before the filler takes three bytes in UTF-8, so 3 + 61 gives a name of exactly
  // 64 bytes, one below the refused 65. The same entry holds other accepted extremes: the largest
  // 32-bit id, a negative position, a bare "#" as colour and a package name with two dots.
  const std::string name_of_64(64 - 3, 'x');
  const auto set = skin::ReadSkinIndex(
      index("12", R"({"id": 2147483647, "pos": -3, "name": "海)" + name_of_64 +
                      R"(", "basecolor": "#", "package": "a.b.zip", "removed": true})"));
  ASSERT_TRUE(set);
  ASSERT_EQ(set->skins.size(), 1u);
  EXPECT_TRUE(set->skins[0].removed);
  EXPECT_EQ(set->skins[0].position, -3);
}

// The stock-skin set of the local service (sixteen skins, version "1.1").
class StockSkinService : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so the changed certificate setting does not reach later
  // tests. The service is still alive at this point, as members are destroyed after the body.
  ~StockSkinService() override { jwbase::SetServiceSettings(saved_); }

  void StartService(bool hostile) {
    LocalService::Options options;
    options.half = LocalService::Half::kWebOnly;
    options.hostile_skins = hostile;
    service_ = std::make_unique<LocalService>(state_.path(), options);
    ASSERT_TRUE(service_->Start());
    // Starts from the saved settings and replaces only the certificate bundle, so that HTTPS
    // connections to the local service can be verified.
    jwbase::ServiceSettings settings = saved_;
    settings.ca_bundle = service_->ca_cert().string();
    jwbase::SetServiceSettings(settings);
  }

  // Waiting has to process events, since the loader finishes through them. Being done says nothing
  // about success: a run that finds nothing newer ends here as well.
  void Sync(skin::SkinManager& manager) {
    manager.StartSkinSync(service_->Setting("skin_sync"));
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return manager.loader().done(); },
                                                           std::chrono::seconds(120)));
  }

  std::set<int32_t> StockIds() {
    skin::VeinDatabase veins(home_.app_data(), kTestKey);
    std::set<int32_t> ids;
    EXPECT_TRUE(veins.LoadVeinIds(ids));
    return ids;
  }

  const jwbase::ServiceSettings saved_ = jwbase::GetServiceSettings();
  testing_support::TempDir state_;
  std::unique_ptr<LocalService> service_;
  SkinHome home_;
};

TEST_F(StockSkinService, BringsTheSixteenSkinsIntoTheStockAndTheAccount) {
  StartService(false);
  // Set to 0 first, so that the "1" found after the sync must have been written by it.
  jwbase::AppConfig().SetValue("main.notify-colorize", 0);
  skin::UserSkinManager manager(home_.app_data(), kTestKey);
  manager.SetUser(4711, "4711test-key");
  manager.Reload();  // the first reload takes the updated flag the loader starts with
  EXPECT_EQ(manager.SkinCount(), 0);
  {
    LogCapture log;
    Sync(manager);
    EXPECT_TRUE(log.Contains("SyncServerSkins start:1 to 1.1"));
    EXPECT_TRUE(log.Contains("SyncServerSkins Success!"));
  }
  EXPECT_EQ(StockIds().size(), 16u);
  EXPECT_EQ(manager.veins().LoadSkinVersion(), "1.1");
  EXPECT_EQ(manager.loader().GetServerVersion(), "1.1");
  EXPECT_EQ(jwbase::AppConfig().GetString("main.notify-colorize"), "1");

  // The new stock shows up in the account with this reload; before the sync the manager counted no
  // skins.
  manager.Reload();
  EXPECT_EQ(manager.SkinCount(), 16);
  EXPECT_EQ(manager.PageCount(), 2);
  const skin::SkinEntry first = manager.GetItem(0);
  EXPECT_EQ(first.record.stock_id, 101);
  EXPECT_EQ(first.record.name, "晴空");
  EXPECT_EQ(first.record.picture.size(), QSize(320, 96));
  EXPECT_EQ(first.record.thumbnail.size(), QSize(33, 38));

  // A second run (a later process) finds the set current.
  skin::SkinManager again(home_.app_data(), kTestKey);
  // The stored version is now 1.1, the same as the server's, so the sync function answers false.
  // The log words this as a failure although the stock is complete and stays at sixteen.
  LogCapture second_log;
  Sync(again);
  EXPECT_TRUE(second_log.Contains("SyncServerSkins failed!"));
  EXPECT_EQ(StockIds().size(), 16u);
}

TEST_F(StockSkinService, HostileSkinsAreLeftOutAndLogged) {
  StartService(true);
  skin::SkinManager manager(home_.app_data(), kTestKey);
  LogCapture log;
  Sync(manager);
  const std::set<int32_t> ids = StockIds();
  // Ids in a set are distinct, so sixteen of them with 101 as the lowest and 116 as the highest
  // can only be the full run from 101 to 116.
  ASSERT_EQ(ids.size(), 16u);
  EXPECT_EQ(*ids.begin(), 101);
  EXPECT_EQ(*ids.rbegin(), 116);
  const std::vector<std::string> lines = log.lines();
  // Every one of the six ids from 900 to 905 needs a log line of its own.
  for (int id = 900; id < 906; ++id) {
    bool logged = false;
    for (const std::string& line : lines) {
      logged |= line.find("skin " + std::to_string(id) + " is left out") != std::string::npos;
    }
    EXPECT_TRUE(logged) << id;
  }
  EXPECT_TRUE(std::filesystem::exists(home_.app_data() + "/veins"));
  // A name such as "../x", taken relative to the "veins" folder, would end up here.
  EXPECT_FALSE(std::filesystem::exists(home_.app_data() + "/x"));
}

TEST_F(StockSkinService, AnAddressThatIsNotHttpsIsRefused) {
  StartService(false);
  skin::SkinManager manager(home_.app_data(), kTestKey);
  LogCapture log;
  std::string address = service_->Setting("skin_sync");
  // Replaces the five characters of "https" with "http" and leaves the rest of the address alone.
  address.replace(0, 5, "http");
  manager.StartSkinSync(address);
  // No events are processed before this check, so the refusal has to happen inside the call,
  // without a request being created.
  EXPECT_TRUE(manager.loader().done());
  EXPECT_EQ(jwbase::AsyncHttpRequest::LiveCountForTesting(), 0);
  EXPECT_TRUE(StockIds().empty());
}

}  // namespace
