/*
 * Loads skins from folders, zip packages and plain text, and checks what the process-wide data
 * loader then answers. A skin path names a folder and also the package of the same name with
 * ".zip" added; each file is looked for in the folder first and in the package after that. Test
 * images differ in colour or size so that the source of an answer can be recognised. The current
 * folder, loaded description, callback lists, colour functions and application font are shared by
 * all tests, so those that would disturb others put them back.
 */
#include "skin/skin_loading.h"

#include "skin/data_loader.h"
#include "skin/framework_colors.h"
#include "skin/skin_package.h"
#include "skin_test_support.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QFontInfo>
#include <QPalette>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// "按钮.png" as skin packages store entry names: code page 936.
const char kCodePageName[] = "\xb0\xb4\xc5\xa5.png";

// Returns void because the ASSERT macros need it. A failure leaves only this helper, and the
// calling test goes on. Names are stored as the raw bytes given, which lets a test write them in
// the code page of real packages.
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& files) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : files) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

QRgb TopLeft(const std::string& key) {
  const ui::SpotImage& image = jwbase::GetSkinImage(key);
  // A missing image gives 0, fully transparent black, which cannot be mistaken for the opaque test
  // colours.
  return image.IsEmpty() ? 0 : image.image.pixel(0, 0);
}

// A skin "blue" in a temporary "skins" folder: a package with the description and two
// images, and a folder that overrides the description and one image.
class SkinLoading : public testing::Test {
 protected:
  void SetUp() override {
    // Only the path is set here. The folder itself does not exist until AddFolder() creates it, so
    // a test begins with the package alone.
    folder = (temp / "blue").string();
    WriteZip(temp / "blue.zip", {{"skin.info", "from package\nPackageFace @#112233\n"},
                                 {"Btn_Close1.PNG", skin_test::PngBytes(2, 2, kRed)},
                                 {"over.png", skin_test::PngBytes(2, 2, kRed)},
                                 {kCodePageName, skin_test::PngBytes(2, 2, kRed)}});
  }
  // The skin folder is global, and the one set by the test lies in a temporary directory that is
  // about to go.
  void TearDown() override { skin::SetSkinFolder(""); }

  // Adds a description and one green image but no close button, so that image still has to come
  // from the package.
  void AddFolder() {
    fs::create_directory(folder);
    WriteFileBytes(fs::path(folder) / "skin.info", "from folder\n");
    WriteFileBytes(fs::path(folder) / "over.png", skin_test::PngBytes(2, 2, kGreen));
  }

  static constexpr QRgb kRed = 0xFFFF0000;
  static constexpr QRgb kGreen = 0xFF00FF00;
  TempDir temp;
  std::string folder;
};

TEST_F(SkinLoading, LoadsASkinThatExistsOnlyAsAPackage) {
  ASSERT_TRUE(skin::LoadSkinInfo(folder));
  EXPECT_TRUE(jwbase::GetDataLoader().HasKey("from"));
  EXPECT_EQ(skin::CurrentSkinFolder(), folder);
  EXPECT_EQ(TopLeft("@btn_close1.png"), kRed);  // the entry is stored in another case
  // The key is UTF-8 while the entry name is stored in code page 936, so the name has to be
  // converted before the two can match.
  EXPECT_EQ(TopLeft("@按钮.png"), kRed);
  EXPECT_EQ(TopLeft("@over.png"), kRed);
}

TEST_F(SkinLoading, TakesEachFileFromTheFolderBeforeThePackage) {
  AddFolder();
  // The added slash must be gone from the stored folder, otherwise the package name could not be
  // formed by appending ".zip".
  ASSERT_TRUE(skin::LoadSkinInfo(folder + "/"));
  EXPECT_EQ(skin::CurrentSkinFolder(), folder);
  EXPECT_EQ(jwbase::GetDataLoader().GetText("from"), "folder");
  EXPECT_EQ(TopLeft("@over.png"), kGreen);
  EXPECT_EQ(TopLeft("@Btn_Close1.PNG"), kRed);
}

TEST_F(SkinLoading, KeepsThePreviousSkinWhenTheFolderHasNoDescription) {
  ASSERT_TRUE(skin::LoadSkinInfo(folder));
  EXPECT_FALSE(skin::LoadSkinInfo((temp / "absent").string()));
  EXPECT_EQ(jwbase::GetDataLoader().GetText("from"), "package");
  // A failed load is not undone completely: the description stays that of the earlier skin, but
  // the current folder has already moved to the new path.
  EXPECT_EQ(skin::CurrentSkinFolder(), (temp / "absent").string());

  // The brace is never closed, so here a description is found but does not parse. The outcome is
  // the same as for a missing one.
  WriteZip(temp / "broken.zip", {{"skin.info", "a {\n"}});
  EXPECT_FALSE(skin::LoadSkinInfo((temp / "broken").string()));
  EXPECT_EQ(jwbase::GetDataLoader().GetText("from"), "package");
}

TEST_F(SkinLoading, TakesAFolderInPlaceOfAFileForAMissingFile) {
  // A "skin.info" and an image that are folders cannot be read: the package answers for them,
  // and without a package the skin in force stays.
  fs::create_directories(fs::path(folder) / "skin.info");
  fs::create_directories(fs::path(folder) / "over.png");
  ASSERT_TRUE(skin::LoadSkinInfo(folder));
  EXPECT_EQ(jwbase::GetDataLoader().GetText("from"), "package");
  EXPECT_EQ(TopLeft("@over.png"), kRed);

  const fs::path lone = temp / "lone";
  fs::create_directories(lone / "skin.info");
  EXPECT_FALSE(skin::LoadSkinInfo(lone.string()));
  EXPECT_EQ(jwbase::GetDataLoader().GetText("from"), "package");
  // Opening a folder as a stream can succeed, with the error coming only on the first read, so the
  // loader must notice the failed read and not take it for an empty description.
  std::ifstream stream(lone / "skin.info");
  EXPECT_FALSE(jwbase::GetDataLoader().LoadFromStream(stream));
}

TEST_F(SkinLoading, RefusesPackageEntriesLargerThanTheLimit) {
  WriteZip(temp / "big.zip", {{"skin.info", "big yes\n"},
                              {"over.bin", std::string(skin::kMaxPackageEntryBytes + 1, 'a')}});
  // The package is usable apart from the large entry: its description loads, so the limit applies
  // to each entry and not to the package.
  ASSERT_TRUE(skin::LoadSkinInfo((temp / "big").string()));
  std::string bytes;
  // The entry is one byte over the limit. The output stays empty, with no truncated part left in
  // it.
  EXPECT_FALSE(skin::ReadSkinPackageFile("over.bin", bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(SkinLoading, LooksUpANameWithCharactersOutsideTheCodePageAsQuestionMarks) {
  WriteZip(temp / "face.zip",
           {{"skin.info", "face yes\n"},
            {std::string("\xb0\xb4\xc5\xa5?.png"), skin_test::PngBytes(2, 2, kGreen)}});
  ASSERT_TRUE(skin::LoadSkinInfo((temp / "face").string()));
  // The emoji takes four bytes in UTF-8 and two units in UTF-16, yet has to become a single
  // question mark to match the stored name.
  EXPECT_EQ(TopLeft("@按钮😀.png"), kGreen);
  EXPECT_EQ(TopLeft("@按钮é.png"), 0u);  // é has its own code in the code page
}

TEST_F(SkinLoading, ReadsNoFileOutsideTheSkin) {
  AddFolder();
  // Lies next to the skin folder, one level up, so both the relative and the absolute name below
  // point to a file that exists.
  WriteFileBytes(temp / "secret.png", skin_test::PngBytes(2, 2, kRed));
  ASSERT_TRUE(skin::LoadSkinInfo(folder));
  std::string bytes;
  EXPECT_FALSE(jwbase::GetDataLoader().Read("../secret.png", bytes));
  EXPECT_FALSE(jwbase::GetDataLoader().Read((temp / "secret.png").string(), bytes));
  EXPECT_FALSE(skin::ReadSkinPackageFile("../blue.zip", bytes));
  EXPECT_TRUE(bytes.empty());
  // The same loader still reads an ordinary name, so the refusals above come from the paths.
  EXPECT_TRUE(jwbase::GetDataLoader().Read("over.png", bytes));
}

TEST(SkinFolder, DropsOneTrailingSeparator) {
  // Only one separator is removed: "/skins/blue//" keeps a slash at its end. The empty path stays
  // empty.
  const std::pair<const char*, const char*> cases[] = {{"/skins/blue", "/skins/blue"},
                                                       {"/skins/blue/", "/skins/blue"},
                                                       {"/skins/blue//", "/skins/blue/"},
                                                       {"", ""}};
  for (const auto& [given, kept] : cases) {
    skin::SetSkinFolder(given);
    EXPECT_EQ(skin::CurrentSkinFolder(), kept);
  }
  skin::SetSkinFolder("/skins/blue");
  EXPECT_EQ(skin::SkinFilePath("skin.info"), "/skins/blue/skin.info");
  skin::SetSkinFolder("");
}

TEST(SkinFromText, AnswersFileImagesFromTheImageListWithoutFiles) {
  TempDir temp;
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());  // a file of the same name here must not be read
  WriteFileBytes(temp / "text_close.png", skin_test::PngBytes(2, 2, 0xFF0000FF));
  // Three images compete for one name: 3x3 and 5x5 in the list and 2x2 in the file. The size found
  // at the end tells which was taken, and the first in the list wins.
  ui::SpotImage first{QImage(3, 3, QImage::Format_ARGB32_Premultiplied)};
  first.image.fill(0xFF00FF00);
  ui::SpotImage second{QImage(5, 5, QImage::Format_ARGB32_Premultiplied)};
  second.image.fill(0xFFFF0000);

  ASSERT_TRUE(skin::LoadSkinFromText("Button @text_close.png\n",
                                     {{"text_close", first}, {"text_close", second}}));
  fs::current_path(before);
  EXPECT_TRUE(skin::CurrentSkinFolder().empty());
  EXPECT_EQ(jwbase::GetSkinImage("@text_close.png").image.size(), QSize(3, 3));

  EXPECT_FALSE(skin::LoadSkinFromText("Broken {\n", {}));
  // The failed text leaves the earlier description in force, so its key is still there.
  EXPECT_TRUE(jwbase::GetDataLoader().HasKey("Button"));
}

TEST(SkinLoadingHooks, ReappliesTheSkinAfterEveryLoad) {
  int reapplied = 0;
  // The callback holds a reference to a local counter, so the list has to be cleared before the
  // test returns.
  skin::WhenReapplySkinItems().push_back([&] { ++reapplied; });
  ASSERT_TRUE(skin::LoadSkinFromText("a 1\n", {}));
  EXPECT_FALSE(skin::LoadSkinFromText("a {\n", {}));
  // Two loads but one call: the load that does not parse leaves the items alone.
  EXPECT_EQ(reapplied, 1);
  skin::WhenReapplySkinItems().clear();
}

TEST(SkinLoadingHooks, KeepsFoundFileImagesAcrossAColorisation) {
  ui::SpotImage image{QImage(2, 2, QImage::Format_ARGB32_Premultiplied)};
  ASSERT_TRUE(skin::LoadSkinFromText("keep_number 5\n", {{"keep_file", image}}));
  jwbase::DataLoader& loader = jwbase::GetDataLoader();
  // Reads the number once, so that there is a cached value for the marking below to act on.
  EXPECT_EQ(loader.Get<int>("keep_number", 0), 5);
  skin::MarkAllStaleKeepFileImages();
  // The image came from the list and has no file to be read from again, so it must stay found
  // while the number becomes stale.
  EXPECT_EQ(loader.Lookup("@keep_file.png", ui::SpotImage()).state, jwbase::DataLoader::kFound);
  EXPECT_EQ(loader.GetMap<int>().at("keep_number").state, jwbase::DataLoader::kStale);
}

TEST(SkinList, ListsFoldersAndPackagesOnceEach) {
  TempDir temp;
  fs::create_directory(temp / "blue");
  fs::create_directory(temp / ".svn");
  WriteFileBytes(temp / "blue.zip", "");
  WriteFileBytes(temp / "Green.ZIP", "");
  WriteFileBytes(temp / "notes.txt", "");
  WriteFileBytes(temp / ".zip", "");
  // "blue" exists as folder and package but is listed once, and the extension matches in either
  // case. The hidden folder, the text file and ".zip", which has no name before the extension, are
  // left out.
  EXPECT_THAT(skin::ListSkins(temp.path().string()),
              testing::UnorderedElementsAre("blue", "Green"));
  EXPECT_TRUE(skin::ListSkins((temp / "none").string()).empty());
}

TEST(SkinItemFlags, AcceptOnlyTheExactTextTrue) {
  // The two items have their spellings swapped, so each flag is seen both accepted and refused.
  // Item "c" does not exist and counts as not flagged.
  ASSERT_TRUE(
      skin::LoadSkinFromText("a\n{\n    nocolorize-item true\n    animate-colorize True\n}\n"
                             "b\n{\n    nocolorize-item True\n    animate-colorize true\n}\n",
                             {}));
  EXPECT_TRUE(skin::IsNoColorizeItem("a"));
  EXPECT_FALSE(skin::IsAnimateColorizeItem("a"));
  EXPECT_FALSE(skin::IsNoColorizeItem("b"));
  EXPECT_TRUE(skin::IsAnimateColorizeItem("b"));
  EXPECT_FALSE(skin::IsNoColorizeItem("c"));
}

TEST(FrameworkColors, SetsTheFaceColourAsWrittenAndKeepsAnAbsentOne) {
  // Turns every colour into (1, 2, 3), so a face colour that passed through it would be recognised
  // at once.
  skin::GetColorizeFunctions().color = [](const QColor&) { return QColor(1, 2, 3); };
  int applied = 0;
  skin::WhenSkinColorsApplied().push_back([&] { ++applied; });

  const QColor mark_before = QApplication::palette().color(QPalette::Highlight);
  ASSERT_TRUE(skin::LoadSkinFromText("ColorFace \"#3b5888\"\nColorMenu text\n", {}));
  skin::ApplyFrameworkColors();
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x3b, 0x58, 0x88));
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), mark_before);
  // "text" is not a colour, and the key is then treated as if it had no colour at all.
  EXPECT_EQ(skin::FindSkinColor("ColorMenu"), std::nullopt);
  EXPECT_EQ(applied, 1);

  skin::WhenSkinColorsApplied().clear();
  skin::GetColorizeFunctions() = {};
}

}  // namespace

namespace {

TEST(SkinStartUp, SetsTheStandardFontAndFollowsTheColouriser) {
  const QFont font_before = QApplication::font();
  int colorizable = 0;
  int animated = 0;
  // Both lists are counted separately, so that an event reaching the wrong list would show.
  skin::WhenReapplyColorizableSkinItems().push_back([&] { ++colorizable; });
  skin::WhenReapplyAnimateColorizeSkinItems().push_back([&] { ++animated; });

  skin::InitDefaultSkinFont();
  EXPECT_EQ(QApplication::font().pixelSize(), 12);
  // Tahoma, or where it is missing the sans face that stands in for it everywhere else.
  const QString family = QFontInfo(QApplication::font()).family();
  // Compares the families the font system really picks, so the test also holds where Tahoma is not
  // installed.
  EXPECT_EQ(family, QFontInfo(QFont(QStringLiteral("tahoma"))).family());
  skin::RunCallbacks(skin::WhenColorizeChanged());
  skin::RunCallbacks(skin::WhenColorizeAnimated());
  EXPECT_EQ(colorizable, 1);
  EXPECT_EQ(animated, 1);

  skin::WhenReapplyColorizableSkinItems().clear();
  skin::WhenReapplyAnimateColorizeSkinItems().clear();
  // Everything registered on the two colouriser events is dropped as well, so that a later test
  // does not run it again.
  skin::WhenColorizeChanged().clear();
  skin::WhenColorizeAnimated().clear();
  QApplication::setFont(font_before);
}

}  // namespace
