// The transfer row on its own: the texts of an offer, the states in their order, the speed on
// the manual clock, save-as and its dialogs' folders, opening what arrived, and the folder
// received files go to.

#include "chat/file_share_ctrl.h"

#include "appdata/image_lists.h"
#include "chat/receive_folder.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "support/qt_widget_app.h"
#include "ui/ui_clock.h"

#include <QDesktopServices>
#include <QObject>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using Link = FileShareCtrl::Link;

using Item = chat_test::ManifestItem;

std::string Text(const QLabel& label) { return label.text().toStdString(); }

// Records the URLs the desktop is asked to open, in place of the desktop's programs.
class UrlRecorder final : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by the slot's name, so Open must stay a slot of a Q_OBJECT class with
  // this exact spelling. The macro in a .cpp file is also why the .moc is included at the end.
  UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  // Gives "file" URLs back to the desktop, so that a later test does not run with this recorder.
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  std::vector<std::string> opened;

 public Q_SLOTS:
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

class FileShareCtrlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
  // The folder the dialogs start in is shared by all rows, so a choice made in one test would
  // otherwise change what the next one is offered.
  void SetUp() override { FileShareCtrl::ResetDialogFolderForTesting(); }
  void TearDown() override {
    // The hooks are static and a test may set them to lambdas that capture its local variables by
    // reference. They must not outlive the test.
    FileShareCtrl::AskSaveFile = nullptr;
    FileShareCtrl::AskFolder = nullptr;
  }
  // Builds a row whose requests are written to requests_ in the order they come, in place of a
  // session. The callbacks change nothing in the row, so any state change seen after a click is
  // the row's own doing.
  std::unique_ptr<FileShareCtrl> Row(const std::vector<Item>& items, bool sending) {
    auto row = std::make_unique<FileShareCtrl>(&client_.config, chat_test::MakeManifest(items),
                                               sending, 0);
    row->resize(350, 70);
    row->WhenAnswer = [this](bool accept, const std::string& folder) {
      requests_.push_back(std::string(accept ? "accept " : "decline ") + folder);
    };
    row->WhenSaveAs = [this](const std::string& name, const std::string& folder) {
      requests_.push_back("save-as " + name + " in " + folder);
    };
    row->WhenCancel = [this] { requests_.push_back("cancel"); };
    return row;
  }
  // The rows are never shown on screen, where isVisible would be false for every link. isHidden
  // tells whether the link itself has been hidden.
  static bool Shown(FileShareCtrl& row, Link link) { return !row.link(link).isHidden(); }

  chat_test::FakeClient client_;
  std::vector<std::string> requests_;
};

TEST_F(FileShareCtrlTest, AnOfferNamesItsItemsTheirSizeAndKind) {
  const appdata::ImageList& images = appdata::FileShareIml();
  struct Case {
    const char* what;
    std::vector<Item> items;
    const char* size_text;
    const char* name_text;
    const char* icon;  // the row's own picture; null: the desktop's icon of the type
  };
  // A single file has its size beside its name; several items have the sum in the size text. Units
  // divide by 1024, yet 1000 bytes already count as KB: 900 + 100 gives 0.98, shown as 1.0 KB. A
  // sum of 0 reads as unknown size. Names are cut after the last slash or backslash.
  const std::vector<Case> cases = {
      {"one file", {{"a.txt", 2048}}, "发送文件", "a.txt（2.0 KB）", nullptr},
      {"three files",
       {{"a.txt", 500}, {"b.txt", 500}, {"c.txt", 500}},
       "发送3个文件（共1.5 KB）",
       "a.txt,b.txt,c.txt",
       "file"},
      {"a folder and a file",
       {{"photos", 900, FileShareItem::kFolder}, {"a.txt", 100}},
       "发送2个目录及文件（共1.0 KB）",
       "photos,a.txt",
       "mixfiledir"},
      {"two folders",
       {{"x", 1, FileShareItem::kFolder}, {"y", 1, FileShareItem::kFolder}},
       "发送2个目录（共2 B）",
       "x,y",
       "dir"},
      {"one folder",
       {{"photos", 5, FileShareItem::kFolder}},
       "发送1个文件（共5 B）",
       "photos",
       "dir"},
      {"names keep their last part",
       {{"../up/a.txt", 0}, {"C:\\x\\b.txt", 0}},
       "发送2个文件大小未知",
       "a.txt,b.txt",
       "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool sending : {false, true}) {
      auto row = Row(c.items, sending);
      EXPECT_EQ(Text(row->size_label()), c.size_text);
      EXPECT_EQ(row->size_label().toolTip().toStdString(), c.size_text);
      EXPECT_EQ(Text(row->name_label()), c.name_text);
      if (c.icon != nullptr) {
        // QImage comparison also looks at the format, so the expected picture is converted to that
        // of the pixmap first.
        EXPECT_EQ(row->icon().pixmap().toImage(),
                  images.Get(c.icon).convertToFormat(row->icon().pixmap().toImage().format()));
      } else {
        // The desktop's icon depends on the machine, so all that can be checked is that there is
        // one.
        EXPECT_FALSE(row->icon().pixmap().isNull()) << "a file's icon, or the row's own";
      }
      EXPECT_EQ(row->state(), 0);
      for (const Link link : {Link::kAccept, Link::kSaveAs, Link::kDecline, Link::kCancel,
                              Link::kOpenFile, Link::kOpenFolder}) {
        EXPECT_FALSE(Shown(*row, link)) << "nothing on the third line before the offer";
      }
    }
  }
}

TEST_F(FileShareCtrlTest, StatesMoveForwardAndEachShowsItsLinksAndEndText) {
  struct Case {
    const char* what;
    std::vector<Item> items;
    bool sending;
    // The states are numbers: 1 is the offer, 2 the transfer, 3 complete, 4 cancelled here, 5
    // cancelled by the other side and 6 failed.
    int end;
    const char* end_text;
    QColor color;
    const char* name_after;  // null: unchanged
    bool open_file;
    int open_folder_left;  // -1: not shown
  };
  const std::vector<Item> one = {{"a.txt", 2048}};
  const std::vector<Item> two = {{"a.txt", 1000}, {"b.txt", 1000}};
  const QColor green(0, 128, 0), brown(127, 78, 25), red(128, 0, 0);
  // A single received file has no end text: its open-file link stands at the left in that place,
  // with the folder link at 60. With several files the text stays and the folder link follows at
  // 70. Sent files get no links to open.
  const std::vector<Case> cases = {
      {"one file received", one, false, 3, "", green, nullptr, true, 60},
      {"files received", two, false, 3, "接收完成", green, "a.txt,b.txt", false, 70},
      {"one file sent", one, true, 3, "发送完成", green, nullptr, false, -1},
      {"cancelled here", two, false, 4, "已被您取消", brown, "已完成1文件（0 B）", false, -1},
      {"cancelled there", two, true, 5, "已被对方取消", brown, "已完成1文件（0 B）", false, -1},
      {"receipt failed", one, false, 6, "接收失败", red, nullptr, false, -1},
      {"sending failed", two, true, 6, "发送失败", red, "已完成1文件（0 B）", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto row = Row(c.items, c.sending);
    const std::string name_before = Text(row->name_label());
    row->SetState(1);
    // While the offer waits, the sender can only cancel, and the receiver has the three answers
    // but no cancel link.
    EXPECT_EQ(Shown(*row, Link::kCancel), c.sending);
    for (const Link link : {Link::kAccept, Link::kSaveAs, Link::kDecline}) {
      EXPECT_EQ(Shown(*row, link), !c.sending);
    }
    if (!c.sending) {
      EXPECT_EQ(row->link(Link::kAccept).text().toStdString(), "接受");
      EXPECT_EQ(row->link(Link::kSaveAs).text().toStdString(), "另存为");
      EXPECT_EQ(row->link(Link::kDecline).text().toStdString(), "拒绝");
    }
    row->SetState(2);
    EXPECT_FALSE(row->progress().isHidden());
    EXPECT_TRUE(Shown(*row, Link::kCancel));
    EXPECT_FALSE(Shown(*row, Link::kAccept));
    // The bar's total before OnNextFile has given it the size of a file.
    EXPECT_EQ(row->progress().total(), 10000);
    // One call here and no OnProgress is where the "1" and the "0 B" in the cancelled rows' texts
    // come from.
    row->OnNextFile(c.items[0].name, c.items[0].size);
    row->SetState(1);  // backwards: ignored
    EXPECT_EQ(row->state(), 2);

    row->SetState(c.end);
    EXPECT_EQ(row->state(), c.end);
    EXPECT_TRUE(row->progress().isHidden());
    EXPECT_FALSE(Shown(*row, Link::kCancel));
    EXPECT_FALSE(row->end_label().isHidden());
    EXPECT_EQ(Text(row->end_label()), c.end_text);
    EXPECT_EQ(row->end_label().palette().color(QPalette::WindowText), c.color);
    // An empty text paints nothing whose colour could be looked for. For the others the palette
    // alone is not enough, since a style may paint with another colour.
    if (*c.end_text != '\0') {
      EXPECT_TRUE(chat_test::DrawsInColour(row->end_label(), c.color))
          << "the end text shows in its colour";
    }
    EXPECT_EQ(Text(row->name_label()), c.name_after != nullptr ? c.name_after : name_before);
    EXPECT_EQ(Shown(*row, Link::kOpenFile), c.open_file);
    EXPECT_EQ(Shown(*row, Link::kOpenFolder), c.open_folder_left >= 0);
    if (c.open_file) {
      EXPECT_EQ(row->link(Link::kOpenFile).text().toStdString(), "打开文件");
      EXPECT_EQ(row->link(Link::kOpenFile).geometry().left(), 0);
    }
    if (c.open_folder_left >= 0) {
      EXPECT_EQ(row->link(Link::kOpenFolder).text().toStdString(), "打开文件夹");
      EXPECT_EQ(row->link(Link::kOpenFolder).geometry().left(), c.open_folder_left);
    }
    // Tries an end state different from the first one: 3 after a failure, otherwise 6.
    row->SetState(c.end == 6 ? 3 : 6);  // one end state only
    EXPECT_EQ(row->state(), c.end);
  }
}

TEST_F(FileShareCtrlTest, DecliningEndsTheOfferAndTheSessionCannotMoveItBack) {
  auto row = Row({{"a.txt", 10}}, false);
  row->SetState(1);
  QTest::mouseClick(&row->link(Link::kDecline), Qt::LeftButton);
  // Declining sends an empty folder, hence the space at the end.
  EXPECT_EQ(requests_, (std::vector<std::string>{"decline "}));
  // The row moves to state 4 by itself, without waiting for the session. The states set below come
  // too late and must neither bring the transfer back nor show the bar.
  EXPECT_EQ(row->state(), 4);
  EXPECT_EQ(Text(row->end_label()), "已被您取消");
  EXPECT_EQ(row->end_label().palette().color(QPalette::WindowText), QColor(127, 78, 25));
  for (const Link link : {Link::kAccept, Link::kSaveAs, Link::kDecline}) {
    EXPECT_FALSE(Shown(*row, link));
  }
  row->SetState(2);
  row->SetState(4);
  EXPECT_EQ(row->state(), 4);
  EXPECT_TRUE(row->progress().isHidden());
}

TEST_F(FileShareCtrlTest, AcceptingMovesToTheTransferAtOnceWithTheReceiveFolder) {
  auto row = Row({{"a.txt", 10}}, false);
  row->SetState(1);
  QTest::mouseClick(&row->link(Link::kAccept), Qt::LeftButton);
  EXPECT_EQ(requests_, (std::vector<std::string>{"accept " + client_.DocumentDir()}));
  // As with declining, the row does not wait for an answer: the click alone moves it to the
  // transfer.
  EXPECT_EQ(row->state(), 2);
  EXPECT_FALSE(row->progress().isHidden());
  EXPECT_TRUE(Shown(*row, Link::kCancel));
  QTest::mouseClick(&row->link(Link::kCancel), Qt::LeftButton);
  EXPECT_EQ(requests_.back(), "cancel");
  // Cancelling a running transfer only asks for it, unlike declining an offer, which ends the row
  // at once.
  EXPECT_EQ(row->state(), 2) << "the row waits for the session's end state";
  row->SetState(2);  // the session's own transfer state changes nothing more
  EXPECT_EQ(row->state(), 2);
}

TEST_F(FileShareCtrlTest, TheSpeedIsMeasuredAtMostOnceASecond) {
  ui::ManualClock clock;
  auto row = Row({{"big.bin", 2097152}}, false);
  row->SetState(2);
  row->OnNextFile("big.bin", 2097152);
  // The bar counts steps of 5120 bytes, and the remainder is dropped: 2097152 / 5120 is 409.6.
  EXPECT_EQ(row->progress().total(), 409);  // 2 MiB / 5120

  row->OnProgress(0);  // the first only starts the measure
  EXPECT_EQ(row->progress().caption(), "");
  clock.Advance(800);
  row->OnProgress(500000);
  EXPECT_EQ(row->progress().caption(), "") << "800 ms are too short";
  clock.Advance(201);
  row->OnProgress(1001000);  // 1001 ms after the first
  // The call at 800 ms has not restarted the measure, so the speed covers 1001000 bytes in 1001
  // ms. Bytes per millisecond are shown as KB per second, which gives 1000. The rest is 1096152
  // bytes, or 1.0 MB.
  EXPECT_EQ(row->progress().caption(), "1000.0KB/秒（剩余1.0 MB）");
  EXPECT_EQ(row->progress().pos(), 1001000 / 5120);
  clock.Advance(1000);
  row->OnProgress(1048576);  // exactly a second after the last measure
  // The interval has to be longer than 1000 ms. At exactly 1000 both the caption and the bar keep
  // their old values, although more bytes have arrived.
  EXPECT_EQ(row->progress().caption(), "1000.0KB/秒（剩余1.0 MB）");
  EXPECT_EQ(row->progress().pos(), 1001000 / 5120);
  clock.Advance(1);
  row->OnProgress(1048576);
  EXPECT_EQ(row->progress().pos(), 204);  // 1 MiB of 2 MiB
  // The speed is that of the last interval only: 1048576 - 1001000 = 47576 bytes in 1001 ms is
  // 47.5, and whole-number division drops the fraction.
  EXPECT_EQ(row->progress().caption(), "47.0KB/秒（剩余1.0 MB）");
}

TEST_F(FileShareCtrlTest, SeveralItemsCountTheBarAndTheRestPerItemAndTheSizeSoFar) {
  ui::ManualClock clock;
  auto row = Row({{"a.bin", 3000000}, {"b.bin", 1000}}, true);
  row->SetState(2);
  row->OnNextFile("a.bin", 3000000);
  EXPECT_EQ(Text(row->name_label()), "第1个：a.bin（2.9 MB）");
  // Starts the measure at byte 1. It goes on through the change to b.bin; had it begun anew there,
  // the next progress would show no caption.
  row->OnProgress(1);
  row->OnNextFile("b.bin", 1000);
  EXPECT_EQ(Text(row->name_label()), "第2个：b.bin（1.0 KB）");
  // 1000 bytes are less than one step of the divisor that a.bin set, so the total comes out as 0.
  EXPECT_EQ(row->progress().total(), 0) << "the divisor never goes down";
  clock.Advance(2000);
  row->OnProgress(3000500);  // all of a.bin and half of b.bin
  // Progress counts bytes over all items. 3000499 bytes in 2000 ms give 1500, and 3000500 less the
  // 3000000 of a.bin leaves 500 of b.bin's 1000 still to come.
  EXPECT_EQ(row->progress().caption(), "1500.0KB/秒（剩余500 B）");
  EXPECT_EQ(Text(row->size_label()), "发送2个文件（已传2.9 MB/2.9 MB）");
  row->SetState(5);
  // The count follows the two OnNextFile calls and the size the last progress, 3000500 bytes.
  EXPECT_EQ(Text(row->name_label()), "已完成2文件（2.9 MB）");
}

TEST_F(FileShareCtrlTest, SaveAsStartsInTheReceiveFolderOnceThenWhereTheLastChoiceWas) {
  const std::filesystem::path chosen = client_.home / "chosen";
  std::filesystem::create_directories(chosen);
  std::vector<std::string> proposed;
  FileShareCtrl::AskSaveFile = [&](QWidget*, const std::string& path) {
    proposed.push_back(path);
    // The first call chooses a new name in another folder. Later calls return an empty path, which
    // stands for a cancelled dialog.
    return proposed.size() == 1 ? (chosen / "renamed.txt").string() : std::string();
  };
  FileShareCtrl::AskFolder = [&](QWidget*, const std::string& start) {
    proposed.push_back(start);
    return chosen.string();
  };

  auto one = Row({{"a.txt", 2048}}, false);
  one->SetState(1);
  QTest::mouseClick(&one->link(Link::kSaveAs), Qt::LeftButton);
  EXPECT_EQ(proposed.at(0), client_.DocumentDir() + "/a.txt");
  // The chosen path is split: the file name and its folder reach the callback separately, and the
  // row shows the new name with the old size.
  EXPECT_EQ(requests_, (std::vector<std::string>{"save-as renamed.txt in " + chosen.string()}));
  EXPECT_EQ(Text(one->name_label()), "renamed.txt（2.0 KB）");
  EXPECT_EQ(one->state(), 2);
  EXPECT_EQ(one->receive_folder(), chosen.string());

  auto again = Row({{"b.txt", 1}}, false);
  again->SetState(1);
  again->SaveAs();  // cancelled: nothing changes
  // Another row, yet the dialog starts in the folder chosen before, with this row's own file name.
  EXPECT_EQ(proposed.at(1), (chosen / "b.txt").string());
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_EQ(again->state(), 1);

  auto folder = Row({{"x", 1, FileShareItem::kFolder}, {"y", 1}}, false);
  folder->SetState(1);
  folder->SaveAs();
  // Still the chosen folder: the cancelled dialog in between has not changed it. Several items ask
  // for a folder instead of a file.
  EXPECT_EQ(proposed.at(2), chosen.string());
  // Two spaces, because the name is empty when several items are saved.
  EXPECT_EQ(requests_.back(), "save-as  in " + chosen.string());
  EXPECT_EQ(folder->state(), 2);
}

TEST_F(FileShareCtrlTest, ReceivedFilesOpenAsFileUrlsAndAFolderShowsWithoutAFileManager) {
  UrlRecorder desktop;
  // The name has a space, a semicolon and a tilde, which a command line would read as more than a
  // name. It has to arrive whole in one file URL.
  auto one = Row({{"a b;rm -rf ~.txt", 10}}, false);
  one->SetState(2);
  // Open must use this name and not the one in the offer, or it would point at another file.
  one->SetFileName("a b;rm -rf ~-1.txt");  // the free name the file took
  one->SetState(3);
  one->Open(true);
  const std::string file =
      QUrl::fromLocalFile(QString::fromStdString(client_.DocumentDir() + "/a b;rm -rf ~-1.txt"))
          .toString()
          .toStdString();
  // No session bus in the test run: showing the file selected opens its folder.
  one->Open(false);
  auto several = Row({{"x", 1, FileShareItem::kFolder}, {"y", 1}}, false);
  several->SetState(3);
  several->Open(false);
  const std::string folder =
      QUrl::fromLocalFile(QString::fromStdString(client_.DocumentDir())).toString().toStdString();
  // The URLs in the order of the calls: the file itself, its folder, then the folder of the row
  // with several items.
  EXPECT_EQ(desktop.opened, (std::vector<std::string>{file, folder, folder}));
}

TEST_F(FileShareCtrlTest, TheReceiveFolderIsTheUsersElseTheDocumentFolderMadeWhenMissing) {
  namespace fs = std::filesystem;
  const fs::path documents = client_.home / "documents";
  // Removed first, so that finding the directory afterwards proves the call made it.
  fs::remove_all(documents);
  EXPECT_EQ(GetReceiveFolder(&client_.config), documents.string());
  EXPECT_TRUE(fs::is_directory(documents));
  const fs::path own = client_.home / "inbox";
  ASSERT_TRUE(client_.config.SetUserString("fs.local-folder", own.string()));
  EXPECT_EQ(GetReceiveFolder(&client_.config), own.string());
  EXPECT_TRUE(fs::is_directory(own));
  // Without a configuration the user's folder cannot be known, so the answer is the document
  // folder although a setting exists.
  EXPECT_EQ(GetReceiveFolder(nullptr), documents.string());
  ASSERT_TRUE(client_.config.SetUserString("fs.local-folder", ""));
}

}  // namespace
}  // namespace jwtalk

#include "file_share_ctrl_test.moc"
