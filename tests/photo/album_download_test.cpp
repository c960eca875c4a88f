/*
 * Checks album downloading from the folder name up to the progress window, with a local HTTP
 * server in place of the photo service. The fixture hands a running thread pool to the
 * DownloadWndManager singleton. A test then serves pictures or a reply, starts a download for a
 * Feed, looks the window up by an equal Feed and pumps Qt events until the window reaches the
 * expected state. Prompts are modal and block the call that opens them, so their answer has to be
 * queued before that call.
 */
#include "base/photo_downloader.h"
#include "base/thread_pool.h"
#include "photo/album_folder.h"
#include "photo/download_progress_wnd.h"
#include "photo/download_wnd_manager.h"
#include "photo_test_env.h"
#include "social/feed.h"
#include "support/qt_widget_app.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using photo_test::EncodedPicture;
using photo_test::GraphAt;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::TempDir;
using testing_support::WaitUntilProcessingEvents;

// Runs `act` on the modal prompt once it is open; records its text.
void WhenPromptOpen(std::function<void(QWidget& prompt)> act) {
  // The prompt blocks its caller in a nested event loop, and the zero timer fires inside that
  // loop. Calling this after the prompt has opened would be too late, because control would not
  // return to the test.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr);
    act(*prompt);
  });
}

// Answers the prompt that opens next with button 1 (Yes, OK) or 2 (No).
void AnswerPrompt(int button, QString* text = nullptr) {
  // The pointer is captured as it is and used only when the timer fires, so the caller's string
  // must live until the prompt has been answered.
  WhenPromptOpen([button, text](QWidget& prompt) {
    if (text != nullptr) {
      // Text is appended for each text view found, so the caller should pass in an empty string.
      for (const QWidget* child : prompt.findChildren<QWidget*>()) {
        if (const auto* view = qobject_cast<const QTextEdit*>(child)) {
          *text += view->toPlainText();
        }
      }
    }
    // The button is found by object name, "prompt_button1" for 1, which keeps the tests
    // independent of the button captions.
    auto* choice =
        prompt.findChild<QAbstractButton*>(QStringLiteral("prompt_button%1").arg(button));
    ASSERT_NE(choice, nullptr);
    choice->click();
  });
}

// Builds a story that is equal each time the arguments are equal, so a test can call it again to
// look up the same window. The aid joins both numbers: owner 42 and album 7 give "42_7".
Feed PhotoStory(int64_t owner, int64_t album, const std::string& name) {
  Feed story;
  story.stype = 701;
  story.ownerid = owner;
  story.objid = album;
  story.actorname = name;
  story.title = "Summer " + std::to_string(album);
  story.aid = std::to_string(owner) + "_" + std::to_string(album);
  return story;
}

// Gives each test its own server, folder and pool, while the window manager is shared by the whole
// process.
class AlbumDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    pool_->Start(3);
    DownloadWndManager::Instance().Init(pool_);
  }
  // Windows belong to the singleton and would outlive the test. They are closed here because
  // TearDown runs before the server and the folder are destroyed.
  void TearDown() override { DownloadWndManager::Instance().CloseAll(); }

  // `count` pictures on the server; those in `missing` answer 404.
  std::vector<std::string> ServeAlbum(int count, const std::vector<int>& missing = {}) {
    std::vector<std::string> urls;
    for (int i = 1; i <= count; ++i) {
      const std::string path = "/album/p" + std::to_string(i) + ".png";
      HttpTestResponse answer;
      // The red value varies with i so that the pictures differ. It stays within 255 up to i = 51.
      answer.body = EncodedPicture(40, 30, QColor(i * 5, 100, 200), "PNG");
      if (std::find(missing.begin(), missing.end(), i) != missing.end()) {
        // The body is still a valid picture, so only the status tells the downloader that this one
        // is missing.
        answer.status = 404;
      }
      server_.Serve(path, answer);
      urls.push_back(server_.Url(path));
    }
    return urls;
  }

  // Shared with the manager, which receives the same pointer in SetUp.
  std::shared_ptr<jwbase::ThreadPool> pool_ = std::make_shared<jwbase::ThreadPool>();
  HttpTestServer server_;
  TempDir base_;
};

TEST(AlbumFolderName, LosesWhatNoFileNameMayHoldAndIsCutAtTheOldLimit) {
  // Forbidden characters are dropped, not replaced: the nine in the first name vanish while the
  // space after the colon stays. Dots and spaces go from both ends, and a name with nothing left
  // becomes "album".
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Trip: a/b\\c*d?e\"f<g>h|i", u"Trip abcdefghi"},
      {u"tab\tand\nline\x7f", u"tabandline"},
      {u" .. hidden. ", u"hidden"},
      {u".", u"album"},
      {u"..", u"album"},
      {u"/:*", u"album"},
      {u"", u"album"},
      {u"夏天的照片", u"夏天的照片"},
  };
  for (const auto& [name, folder] : cases) {
    SCOPED_TRACE(QString::fromStdU16String(name).toStdString());
    EXPECT_EQ(CleanAlbumName(name), folder);
  }
  // The limit is not simply a maximum length: 259 characters pass unchanged, but one more brings
  // the name down to 254.
  EXPECT_EQ(CleanAlbumName(std::u16string(259, u'a')).size(), 259u);
  EXPECT_EQ(CleanAlbumName(std::u16string(260, u'a')).size(), 254u);
}

TEST(AlbumFolderName, MakesANewFolderEachTimeAndNeverTakesOverWhatExists) {
  TempDir base;
  EXPECT_EQ(MakeAlbumFolder("Ann", base.path()), base / "Ann");
  EXPECT_EQ(MakeAlbumFolder("Ann", base.path()), base / "Ann(1)");
  // The link leads to an existing directory, so following it would put the album's files outside
  // the base folder.
  std::filesystem::create_directory_symlink("/tmp", base / "Bob");
  EXPECT_EQ(MakeAlbumFolder("Bob", base.path()), base / "Bob(1)") << "a link is not followed";
  std::ofstream(base / "Cy") << "a file";
  EXPECT_EQ(MakeAlbumFolder("Cy", base.path()), base / "Cy(1)");

  // A file name holds 255 bytes: long names are cut at a whole character, suffix and all.
  const auto ascii = MakeAlbumFolder(std::string(259, 'a'), base.path());
  ASSERT_TRUE(ascii);
  EXPECT_EQ(ascii->filename().string().size(), 255u);
  std::string chinese;
  for (int i = 0; i < 300; ++i) {
    chinese += "夏";
  }
  const auto cut = MakeAlbumFolder(chinese, base.path());
  ASSERT_TRUE(cut);
  // Each character takes three bytes in UTF-8, so 85 of them fill the 255 bytes exactly.
  EXPECT_EQ(cut->filename().string(), chinese.substr(0, 85 * 3));
  const auto again = MakeAlbumFolder(chinese, base.path());
  ASSERT_TRUE(again);
  // The suffix "(1)" needs three bytes of its own, which leaves 252, or 84 characters. Cutting
  // after adding the suffix would lose it and give the taken name again.
  EXPECT_EQ(again->filename().string(), chinese.substr(0, 84 * 3) + "(1)");

  // With the bare name and the suffixes 1 to 299 all taken, the search gives up with nullopt and
  // does not go on to 300.
  for (int n = 1; n <= 299; ++n) {
    std::filesystem::create_directory(base / ("Full(" + std::to_string(n) + ")"));
  }
  std::filesystem::create_directory(base / "Full");
  EXPECT_EQ(MakeAlbumFolder("Full", base.path()), std::nullopt);
  std::ofstream(base / "not-a-folder") << "x";
  EXPECT_EQ(MakeAlbumFolder("Any", base / "not-a-folder"), std::nullopt);
}

TEST(AlbumFolderName, CoversKeepTheirProportionWithinTheFrame) {
  // The longer side is brought to 140: 300 by 150 shrinks by 140/300 to 140 by 70. Smaller covers
  // are not enlarged, and an empty size stays empty.
  const std::pair<QSize, QSize> cases[] = {
      {{300, 150}, {140, 70}}, {{150, 300}, {70, 140}}, {{100, 80}, {100, 80}}, {{0, 0}, {0, 0}}};
  for (const auto& [cover, shown] : cases) {
    EXPECT_EQ(CoverSize(cover), shown) << cover.width() << "x" << cover.height();
  }
}

TEST_F(AlbumDownload, SavesNumberedFilesAndSumsUpWhatItSaved) {
  const std::vector<std::string> urls = ServeAlbum(12, /*missing=*/{5});
  auto& manager = DownloadWndManager::Instance();
  int opened = 0;
  ASSERT_TRUE(manager.DownloadPhotos(urls, PhotoStory(42, 7, "Ann Lee"), base_.path(),
                                     QImage(300, 150, QImage::Format_RGB32), [&] { ++opened; }));
  // The story is built anew here, so the lookup must go by its content and not by the object.
  DownloadProgressWnd* window = manager.FindWindow(PhotoStory(42, 7, "Ann Lee"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->folder(), base_ / "Ann Lee");
  EXPECT_EQ(window->cover_rect().size(), QSize(140, 70));
  EXPECT_TRUE(manager.HasDownloads());
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return window->state() == DownloadProgressWnd::kFinished; }, 20s));
  EXPECT_EQ(window->summary_text(), QStringLiteral("Total 12,Downloaded 11"));
  EXPECT_EQ(window->status_text(), QStringLiteral("Downloaded:"));
  // File numbers follow the position in the list. The failed fifth picture leaves a gap between
  // 004 and 006, and later files are not renumbered.
  for (int i = 1; i <= 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "%03d.png", i);
    EXPECT_EQ(std::filesystem::exists(base_ / "Ann Lee" / name), i != 5) << name;
  }
  // A finished window is still open but no longer counts as a download.
  EXPECT_FALSE(manager.HasDownloads());

  std::vector<std::filesystem::path> folders_opened;
  // Replaces the step that would open the folder on the desktop, so the test only records the
  // path.
  window->open_folder = [&](const std::filesystem::path& folder) {
    folders_opened.push_back(folder);
  };
  window->OpenFolder();
  EXPECT_EQ(opened, 1) << "the viewer hears first";
  EXPECT_EQ(folders_opened, (std::vector<std::filesystem::path>{base_ / "Ann Lee"}));

  // The same album again only brings its window up; the owner's next album gets a folder of
  // its own.
  ASSERT_TRUE(manager.DownloadPhotos(urls, PhotoStory(42, 7, "Ann Lee"), base_.path(), {}, {}));
  EXPECT_EQ(manager.window_count(), 1u);
  ASSERT_TRUE(manager.DownloadPhotos(urls, PhotoStory(42, 8, "Ann Lee"), base_.path(), {}, {}));
  EXPECT_EQ(manager.FindWindow(PhotoStory(42, 8, "Ann Lee"))->folder(), base_ / "Ann Lee(1)");

  window->Stop(true);  // "OK" of a finished window closes it; the manager frees it
  // The window of album 8 is still open, so the count falls from two to one, not to zero.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return manager.window_count() == 1; }, 5s));
}

TEST_F(AlbumDownload, AnAlbumWithoutPhotosEndsAsFailed) {
  GraphAt graph(server_);
  HttpTestResponse empty;
  empty.body = R"({"data":[]})";
  server_.Serve("/fql", empty);
  auto& manager = DownloadWndManager::Instance();
  Feed story = PhotoStory(42, 9, "Ann");
  ASSERT_TRUE(manager.DownloadAlbum(story, base_.path(), {}));
  DownloadProgressWnd* window = manager.FindWindow(story);
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return window->state() == DownloadProgressWnd::kFailed; }, 10s));
  // isHidden reports the button's own flag, so the check does not depend on whether the window
  // itself is on screen.
  EXPECT_EQ(window->button("Stop download")->isHidden(), true);
  EXPECT_EQ(window->button("OK")->isHidden(), false);

  Feed crafted = PhotoStory(42, 10, "Ann");
  // The quote would end the string literal in a query, so such an id has to fail before a request
  // is built. The request count below therefore stays at the one from the first album.
  crafted.aid = "1\" OR uid=\"2";
  ASSERT_TRUE(manager.DownloadAlbum(crafted, base_.path(), {}));
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return manager.FindWindow(crafted)->state() == DownloadProgressWnd::kFailed; }, 10s));
  EXPECT_EQ(server_.request_count("/fql"), 1) << "the crafted id sent nothing";

  Feed other = story;
  // A story of this kind is refused at once with false, unlike an empty album, which gets a window
  // that then fails.
  other.stype = 502;
  EXPECT_FALSE(manager.DownloadAlbum(other, base_.path(), {}));
  EXPECT_TRUE(manager.HasDownloads()) << "a failed window has not finished";
}

TEST_F(AlbumDownload, ClosingARunningDownloadAsksFirst) {
  std::vector<std::string> urls;
  HttpTestResponse slow;
  slow.body = EncodedPicture(40, 30, Qt::red, "PNG");
  // The delay keeps all three pictures unfinished while both prompts are answered, so the counts
  // stay at zero.
  slow.delay = 2s;
  server_.Serve("/slow.png", slow);
  for (int i = 0; i < 3; ++i) {
    urls.push_back(server_.Url("/slow.png"));
  }
  auto& manager = DownloadWndManager::Instance();
  const Feed story = PhotoStory(5, 6, "Bo");
  ASSERT_TRUE(manager.DownloadPhotos(urls, story, base_.path(), {}, {}));
  DownloadProgressWnd* window = manager.FindWindow(story);
  EXPECT_EQ(window->summary_text(), QStringLiteral("0/3"));

  QString question;
  // Queued first, since Stop does not return until the prompt is answered.
  AnswerPrompt(2, &question);  // No
  window->Stop(true);
  EXPECT_EQ(question, QStringLiteral("Album is being downloaded, abort?"));
  EXPECT_EQ(window->state(), DownloadProgressWnd::kDownloading);

  AnswerPrompt(1);  // Yes
  // Yes only stops the download. The window stays open with its result until it is closed a second
  // time.
  window->close();  // the window manager's close asks the same
  EXPECT_EQ(window->state(), DownloadProgressWnd::kStopped);
  EXPECT_EQ(window->status_text(), QStringLiteral("Download is terminated:"));
  EXPECT_EQ(window->summary_text(), QStringLiteral("Total3,Downloaded0"));
  EXPECT_TRUE(window->downloader()->cancelled());
  window->close();  // now it goes
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return manager.window_count() == 0; }, 5s));
}

TEST_F(AlbumDownload, AFolderThatCannotBeMadeIsReportedAndNoWindowOpens) {
  std::ofstream(base_ / "file") << "not a folder";
  QString told;
  // The prompt opens inside DownloadPhotos, so the answer must already be waiting.
  AnswerPrompt(1, &told);
  auto& manager = DownloadWndManager::Instance();
  EXPECT_FALSE(manager.DownloadPhotos({server_.Url("/a.png")}, PhotoStory(1, 2, "Cy"),
                                      base_ / "file", {}, {}));
  EXPECT_EQ(told, QStringLiteral("The album folder could not be created"));
  EXPECT_EQ(manager.window_count(), 0u);
}

}  // namespace
}  // namespace jwtalk
