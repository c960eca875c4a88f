/*
 * Checks picture import from the first header bytes up to the stored row. Sizes are read from
 * hand-built headers, then whole files are read or refused with a message, and finally a manager
 * imports a file into a user's encrypted database. The manager reports through signals while Qt
 * events are processed, so that test connects its slots before importing and waits before it looks
 * at the result. The fixture's temporary folder holds the source pictures, apart from the
 * application data that the manager writes.
 */
#include "skin/palette/picture_import.h"

#include "db/database.h"
#include "palette_test_support.h"
#include "skin/palette/image_file_size.h"
#include "skin/palette/user_skin_manager.h"
#include "support/wait_until.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace {

using namespace palette_test;

// Takes ints because values above 0x7F, such as 0xFF, would be a narrowing error in a braced list
// of signed char.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) {
    bytes += static_cast<char>(v);
  }
  return bytes;
}

class PictureImport : public ::testing::Test {
 protected:
  // The stream is a temporary, so it is flushed and closed at the end of its statement and the
  // returned path names a complete file. Writing the same name again replaces the content.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (files_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  testing_support::TempDir files_;
};

TEST_F(PictureImport, ReadsTheSizeFromTheHeaderAlone) {
  // Adds up to 2 + 16 + 4 + 4 = 26 bytes, the shortest BMP accepted below. Width and height are
  // little-endian: 40 01 00 00 is 0x140 = 320, and FB FF FF FF is -5 as a signed 32-bit number.
  const std::string bmp_head = "BM" + std::string(16, '\0') + Bytes({0x40, 0x01, 0, 0}) +
                               Bytes({0xFB, 0xFF, 0xFF, 0xFF});  // 320 wide, -5 high
  // JPEG segment lengths are big-endian and count their own two bytes: 0x0010 covers 2 + 4 for
  // JFIF + 10 zeros, and 0x0005 covers 2 + 3 for abc. A reader must skip by these lengths to reach
  // the frame, where the height 0x01E0 = 480 comes before the width 0x0280 = 640.
  const std::string jfif = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + "JFIF" +
                           std::string(10, '\0') +  // APP0: 16 bytes after its marker
                           Bytes({0xFF, 0xFE, 0x00, 0x05}) + "abc" +  // a comment
                           Bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80}) +
                           std::string(16, '\0');  // a 640 × 480 frame
  std::string unsigned_app0 = jfif;
  // Offset 6 is just past the two markers and the length, where the signature starts.
  unsigned_app0.replace(6, 4, "JFXX");
  const std::string gif = "GIF89a" + Bytes({0x21, 0x00, 0x0C, 0x00}) + std::string(14, '\0');
  struct Case {
    const char* label;
    std::string bytes;
    bool recognised;
    int width;
    int height;
  };
  const std::vector<Case> cases = {
      {"top-down BMP", bmp_head + std::string(30, '\0'), true, 320, -5},
      {"BMP of 26 bytes", bmp_head, true, 320, -5},
      {"BMP of 25 bytes", bmp_head.substr(0, 25), false, 0, 0},
      {"JFIF with a comment before the frame", jfif, true, 640, 480},
      {"APP0 without its signature", unsigned_app0, false, 0, 0},
      {"GIF", gif, true, 33, 12},
      {"PNG", PngBytes(7, 5, Qt::red), true, 7, 5},
      {"text", "this is not a picture, only words", false, 0, 0},
      {"23 bytes", std::string(23, 'B'), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Zeroed for each case, so a refused file must also leave both sizes at 0.
    int width = 0;
    int height = 0;
    EXPECT_EQ(skin::ReadImageHeaderSize(Write("picture", c.bytes), width, height), c.recognised);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST_F(PictureImport, RefusesLargeAndDamagedFilesWithTheirMessages) {
  const std::string huge = (files_ / "huge.png").string();
  // Growing a valid 2 × 2 PNG to one byte over 64 MiB means that its length, not its dimensions,
  // is what gets it refused.
  ASSERT_EQ(truncate(Write("huge.png", PngBytes(2, 2, Qt::red)).c_str(), (64ll << 20) + 1), 0);
  struct Case {
    const char* label;
    std::string path;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"6001 × 10", Write("wide.png", PngBytes(6001, 10, Qt::red)), skin::kPictureTooLarge},
      {"above 64 MiB", huge, skin::kPictureTooLarge},
      {"text named .png", Write("words.png", "only words here, no picture at all"),
       skin::kPictureDamaged},
      {"no file", (files_ / "missing.png").string(), skin::kPictureDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto result = skin::ReadPictureFile(c.path);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), c.message);
  }
  // A side of exactly 6000 is still accepted, while 6001 above is not. The title ends at the first
  // dot, so tall.bmp.png gives tall.
  const auto fine = skin::ReadPictureFile(Write("tall.bmp.png", PngBytes(10, 6000, Qt::blue)));
  ASSERT_TRUE(std::holds_alternative<skin::ImportedPicture>(fine));
  EXPECT_EQ(std::get<skin::ImportedPicture>(fine).picture.size(), QSize(10, 6000));
  EXPECT_EQ(std::get<skin::ImportedPicture>(fine).title, "tall");

  EXPECT_EQ(skin::PictureTitle("/home/me/holiday.jpg"), "holiday");
  // The dot in the folder name does not count: the title comes from the last path component.
  EXPECT_EQ(skin::PictureTitle("/home/me.d/sea"), "sea");
}

TEST_F(PictureImport, AnImportBecomesTheNewestSkinAndTheCurrentOne) {
  SkinHome home;
  skin::UserSkinManager manager(home.app_data(), kTestKey);
  manager.SetUser(4711, "4711test-key");
  manager.Reload();
  struct Seen : sigslot::has_slots<> {
    void OnImported(QImage, QColor color, std::string title) {
      imported.push_back(title), colors.push_back(color);
    }
    void OnFailed(std::string message) { failed.push_back(message); }
    std::vector<std::string> imported;
    std::vector<QColor> colors;
    std::vector<std::string> failed;
  } seen;
  manager.PictureImported.connect(&seen, &Seen::OnImported);
  manager.ImportFailed.connect(&seen, &Seen::OnFailed);

  QImage picture(3000, 1000, QImage::Format_RGB32);
  picture.fill(QColor(30, 137, 42));
  picture.save(QString::fromStdString((files_ / "forest.v2.png").string()));
  manager.ImportPicture((files_ / "forest.v2.png").string());
  manager.ImportPicture((files_ / "missing.png").string());
  // Waits for both outcomes, the failure message and a current skin with a row id, since the two
  // imports may not be finished when ImportPicture returns.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return !seen.failed.empty() && manager.GetCurrentSkin().id > 0; },
      std::chrono::seconds(30)));
  EXPECT_EQ(seen.imported, (std::vector<std::string>{"forest"}));
  EXPECT_EQ(seen.failed, (std::vector<std::string>{skin::kPictureDamaged}));

  const skin::SkinEntry current = manager.GetCurrentSkin();
  EXPECT_EQ(manager.current_page(), 1);
  EXPECT_EQ(manager.GetItem(0).id, current.id);
  EXPECT_EQ(current.type, skin::SkinEntry::kUserMade);
  EXPECT_EQ(current.record.name, "forest");
  EXPECT_EQ(current.record.base_color, seen.colors[0]);
  // 3000 × 1000 is scaled to a width of 2048 with its proportions kept: 1000 * 2048 / 3000 =
  // 682.67, cut to 682. The thumbnail has a fixed 33 × 38 shape instead.
  EXPECT_EQ(current.record.picture.size(), QSize(2048, 682));
  EXPECT_EQ(current.record.thumbnail.size(), QSize(33, 38));

  SQLite::Database connection =
      db::OpenDatabase(home.app_data() + "/users/4711/skins.db", "4711test-key");
  SQLite::Statement row(connection,
                        "SELECT type, isdelete, huecolor, system_id, display_type FROM skins");
  ASSERT_TRUE(row.executeStep());
  EXPECT_EQ(row.getColumn(0).getInt(), 1);
  EXPECT_EQ(row.getColumn(1).getInt(), 0);
  EXPECT_EQ(row.getColumn(2).getString(), "#000000");
  EXPECT_EQ(row.getColumn(3).getInt(), 0);
  EXPECT_EQ(row.getColumn(4).getInt(), 0);
  // One row in total: the failed import stored nothing.
  EXPECT_FALSE(row.executeStep());
}

}  // namespace
