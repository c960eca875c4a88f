/*
 * Checks the storage layer below the skin managers: colour text, SELECT building, and the stock
 * and user databases. Both databases run their work through RunLocked, under a named mutex shared
 * between processes, and open an encrypted file whose folder belongs to the application data. Rows
 * are loaded into maps keyed by id, either decoded into images or as raw bytes. Several tests open
 * a second connection with the same key to see what is really in the file. The last two force an
 * open and a lock to fail, and check the log lines that result.
 */
#include "skin/palette/skin_database.h"

#include "db/database.h"
#include "palette_test_support.h"
#include "skin/color_text.h"
#include "skin/palette/user_skin_database.h"
#include "skin/palette/vein_database.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <fstream>

namespace {

using namespace palette_test;
using skin::SkinEntry;
using skin::SkinRecord;

TEST(SkinColorText, ReadsOnlyHashAndSixHexDigits) {
  struct Case {
    const char* text;
    bool read;
    QColor color;
  };
  // An unlikely starting colour that shows whether a refused text left the output untouched.
  const QColor kept(1, 2, 3);
  const std::array<Case, 8> cases = {{
      {"#", true, QColor()},
      {"#0895d8", true, QColor(8, 149, 216)},
      {"#0895D8", true, QColor(8, 149, 216)},
      {"", false, kept},
      {"#0895d", false, kept},
      {"0895d8", false, kept},
      {"#0895g8", false, kept},
      {"#0895d8ff", false, kept},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QColor color = kept;
    EXPECT_EQ(skin::ParseColorText(c.text, color), c.read);
    EXPECT_EQ(color, c.color);
  }
}

TEST(SkinColorText, WritesLowerCaseAndNoColourAsBlack) {
  EXPECT_EQ(skin::FormatColorText(QColor(8, 149, 216)), "#0895d8");
  // No colour therefore does not survive a round trip: it is written as #000000 and would be read
  // back as real black.
  EXPECT_EQ(skin::FormatColorText(QColor()), "#000000");
  QColor back;
  ASSERT_TRUE(skin::ParseColorText(skin::FormatColorText(QColor(255, 170, 0)), back));
  EXPECT_EQ(back, QColor(255, 170, 0));
}

TEST(SkinSelect, BuildsTheStatementFromTheWantedColumns) {
  static constexpr std::array<const char*, 6> kVein = {"name", "basecolor", "huecolor",
                                                       "img",  "thumbnail", "pos"};
  static constexpr std::array<const char*, 9> kUser = {"type",      "isdelete",  "name",
                                                       "basecolor", "huecolor",  "img",
                                                       "thumbnail", "system_id", "display_type"};
  // The id heads the statement although the column array does not hold it, and the wanted name is
  // matched without regard to case. The trailing space is what separates the table from a
  // condition, here an empty one.
  EXPECT_EQ(skin::BuildSkinSelect(kVein, "ID", "veinimages", ""), "SELECT id FROM veinimages ");
  EXPECT_EQ(skin::BuildSkinSelect(kVein, "id, name, basecolor, huecolor, img, thumbnail, pos",
                                  "veinimages", ""),
            "SELECT id, name, basecolor, huecolor, img, thumbnail, pos FROM veinimages ");
  EXPECT_EQ(skin::BuildSkinSelect(kUser, "id, system_id", "skins", "WHERE type = 0"),
            "SELECT id, system_id FROM skins WHERE type = 0");
  EXPECT_EQ(skin::IdInCondition({3, -1, 7}), "WHERE id IN (3,-1,7)");
  EXPECT_EQ(skin::IdNotInCondition({3}), "WHERE id NOT IN (3)");
  // Excluding nothing means no restriction, so the condition vanishes instead of becoming an empty
  // list.
  EXPECT_EQ(skin::IdNotInCondition({}), "");
}

class SkinDatabases : public ::testing::Test {
 protected:
  SkinHome home_;
};

TEST_F(SkinDatabases, ANewStockDatabaseHoldsOnlyItsVersionRowAndIsNeverMadeAgain) {
  skin::VeinDatabase veins(home_.app_data(), kTestKey);
  ASSERT_EQ(veins.GetVeinDbPath(), home_.VeinDbPath());
  struct stat folder {};
  ASSERT_EQ(stat((home_.app_data() + "/veins").c_str(), &folder), 0);
  // The mask drops the file type bits, leaving the permissions: access for the owner alone.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  {
    SQLite::Database connection = db::OpenDatabase(home_.VeinDbPath(), kTestKey);
    SQLite::Statement versions(connection, "SELECT dbver, skinver FROM versions");
    ASSERT_TRUE(versions.executeStep());
    EXPECT_EQ(versions.getColumn(0).getString(), "1.3");
    EXPECT_EQ(versions.getColumn(1).getString(), "1.000");
    EXPECT_FALSE(versions.executeStep());
    EXPECT_EQ(connection.execAndGet("SELECT count(*) FROM veinimages").getInt(), 0);
    // Marks the file: had the second VeinDatabase below created it afresh, the version would read
    // 1.000 again.
    connection.exec("UPDATE versions SET skinver = '2.5'");
  }
  skin::VeinDatabase again(home_.app_data(), kTestKey);
  EXPECT_EQ(again.LoadSkinVersion(), "2.5");
  EXPECT_TRUE(again.SaveSkinVersion("1.1"));
  // The first object sees the value saved through the second, so the version is read from the file
  // and not remembered.
  EXPECT_EQ(veins.LoadSkinVersion(), "1.1");
}

TEST_F(SkinDatabases, ReadsRowsRawOrDecodedAndKeepsWhatDoesNotParse) {
  skin::VeinDatabase veins(home_.app_data(), kTestKey);
  const std::string picture = PngBytes(4, 3, Qt::red);
  const std::string thumbnail = PngBytes(2, 2, Qt::blue);
  ASSERT_TRUE(veins.RunLocked([&](SQLite::Database& connection) {
    SQLite::Statement insert(connection, "INSERT INTO veinimages VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Row 5 is well formed; row 9 has a colour one digit short and a picture that cannot be
    // decoded.
    for (const int id : {5, 9}) {
      insert.bind(1, id);
      insert.bind(2, id == 5 ? "sea" : "broken");
      insert.bind(3, id == 5 ? "#0895d8" : "#12345");
      insert.bind(4, "#000000");
      insert.bind(5, id == 5 ? picture : std::string("not a picture"));
      insert.bind(6, thumbnail);
      insert.bind(7, id);
      insert.exec();
      // A stepped statement must be reset before new values can be bound to it for the next row.
      insert.reset();
    }
  }));
  std::map<int32_t, SkinRecord> decoded;
  // The final false asks for decoded images; the encoded bytes are then left empty. A value that
  // does not parse leaves its own field unset, and the rest of row 9 still loads.
  ASSERT_TRUE(
      veins.LoadVeins(decoded, "id, name, basecolor, huecolor, img, thumbnail, pos", "", false));
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[5].name, "sea");
  EXPECT_EQ(decoded[5].base_color, QColor(8, 149, 216));
  EXPECT_EQ(decoded[5].picture.size(), QSize(4, 3));
  EXPECT_EQ(decoded[5].thumbnail.size(), QSize(2, 2));
  EXPECT_TRUE(decoded[5].picture_bytes.empty());
  EXPECT_FALSE(decoded[9].base_color.isValid());  // "#12345" is no colour
  EXPECT_TRUE(decoded[9].picture.isNull());
  EXPECT_EQ(decoded[9].position, 9);

  std::map<int32_t, SkinRecord> raw;
  raw[5].name = "kept";  // an entry already in the map stays
  // With true the picture stays as stored bytes, even when they are no picture. Row 5 matches the
  // query too, but the entry already under that id wins; row 9 has no name because that column was
  // not selected.
  ASSERT_TRUE(veins.LoadVeins(raw, "id, img", skin::IdInCondition({5, 9}), true));
  EXPECT_EQ(raw[5].name, "kept");
  EXPECT_EQ(raw[9].picture_bytes, "not a picture");
  EXPECT_TRUE(raw[9].name.empty());

  std::map<int32_t, SkinRecord> none;
  // An empty list to include matches no row and still counts as success, whereas an empty list to
  // exclude matches them all.
  EXPECT_TRUE(veins.LoadVeins(none, "id", skin::IdInCondition({}), false));
  EXPECT_TRUE(none.empty());
  std::map<int32_t, SkinRecord> all;
  EXPECT_TRUE(veins.LoadVeins(all, "id", skin::IdNotInCondition({}), false));
  EXPECT_EQ(all.size(), 2u);
  std::set<int32_t> ids;
  EXPECT_TRUE(veins.LoadVeinIds(ids));
  EXPECT_EQ(ids, (std::set<int32_t>{5, 9}));
}

TEST_F(SkinDatabases, AUserDatabaseIsMadeForItsAccountWithTheTableInColumnOrder) {
  skin::UserSkinDatabase skins(home_.app_data());
  EXPECT_EQ(skins.GetUserDbPath(), "");
  std::map<int32_t, SkinEntry> map;
  // Without an account there is no path, and loading reports failure.
  EXPECT_FALSE(skins.LoadUserSkins(map, "id", ""));

  skins.SetUser(4711, "4711test-key");
  const std::string path = home_.app_data() + "/users/4711/skins.db";
  ASSERT_EQ(skins.GetUserDbPath(), path);
  SkinEntry made;
  made.type = SkinEntry::kUserMade;
  made.record.name = "holiday";
  made.record.base_color = QColor(230, 0, 114);
  made.record.picture_bytes = PngBytes(3, 3, Qt::green);
  made.record.thumbnail_bytes = PngBytes(1, 1, Qt::green);
  made.record.stock_id = 12;
  int32_t id = 0;
  ASSERT_TRUE(skins.RunLocked([&](SQLite::Database& connection) {
    id = skin::UserSkinDatabase::InsertSkin(connection, made);
  }));
  EXPECT_EQ(id, 1);

  SQLite::Database connection = db::OpenDatabase(path, "4711test-key");
  // Selecting * returns the columns in the order of the table definition, which is what the names
  // below are compared with.
  SQLite::Statement row(connection, "SELECT * FROM skins");
  ASSERT_TRUE(row.executeStep());
  ASSERT_EQ(row.getColumnCount(), 10);
  const std::array<const char*, 10> names = {"id",        "type",        "isdelete", "name",
                                             "basecolor", "huecolor",    "img",      "thumbnail",
                                             "system_id", "display_type"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(row.getColumnName(i), names[i]);
  }
  // 230, 0, 114 is e6, 00, 72 in hex. The hue colour was never set on the entry, so it is written
  // as black.
  EXPECT_EQ(row.getColumn(4).getString(), "#e60072");
  EXPECT_EQ(row.getColumn(5).getString(), "#000000");

  ASSERT_TRUE(skins.LoadUserSkins(map, "id, type, isdelete, name, basecolor, img, system_id",
                                  "WHERE isdelete = 0"));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map[1].type, SkinEntry::kUserMade);
  EXPECT_EQ(map[1].record.name, "holiday");
  EXPECT_EQ(map[1].record.picture.size(), QSize(3, 3));
  EXPECT_TRUE(map[1].record.thumbnail.isNull());  // not selected
  EXPECT_EQ(map[1].record.stock_id, 12);
}

TEST_F(SkinDatabases, AnOpenThatFailsIsTriedThreeTimesAndLogged) {
  // The folder has to exist first, because an ofstream does not create folders.
  skin::MakePrivateFolder(home_.app_data() + "/veins");
  std::ofstream(home_.VeinDbPath()) << std::string(4096, 'x');  // no database under any key
  skin::VeinDatabase veins(home_.app_data(), kTestKey);
  LogCapture log;
  EXPECT_EQ(veins.LoadSkinVersion(), "");
  std::vector<std::string> ends;
  for (const std::string& line : log.lines()) {
    // Keeps the lines about this database and cuts each from its last bracket on, which leaves the
    // attempt tag: three numbered tries, then the final report.
    if (line.find("db filename:" + home_.VeinDbPath()) != std::string::npos) {
      ends.push_back(line.substr(line.rfind('[')));
      EXPECT_EQ(line.find(kTestKey), std::string::npos) << "the key is logged";
    }
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"[0]", "[1]", "[2]", "[final]"}));
  EXPECT_TRUE(log.Contains("load skin ver fail"));
}

TEST_F(SkinDatabases, ADatabaseHeldByAnotherProcessFailsAfterFourPauses) {
  skin::UserSkinDatabase skins(home_.app_data());
  skins.SetUser(7, "7test-key");
  std::map<int32_t, SkinEntry> map;
  // Loads once while the mutex is free, so the database exists and the failure below comes from
  // the lock.
  ASSERT_TRUE(skins.LoadUserSkins(map, "id", ""));
  MutexHolderProcess holder(skin::kUserSkinMutex);
  LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(skins.LoadUserSkins(map, "id", ""));
  // Four pauses of 200 ms add up to this lower bound; no upper bound is set, as a loaded machine
  // may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
  EXPECT_TRUE(log.Contains("load userskin property fail"));
}

}  // namespace
