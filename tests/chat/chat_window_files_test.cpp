// The chat window's files on a real chat session with a recording client: what a drop or a
// paste sends, the notices when the peer cannot receive, the transfer rows the session's
// signals drive, closing with transfers open, and received clip pictures filling their
// placeholders.

#include "chat/chat_rich_objects.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/clip_image.h"
#include "chat/conversation.h"
#include "chat/file_share_ctrl.h"
#include "chat_test_env.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "support/qt_widget_app.h"
#include "ui/rich_object.h"
#include "ui/utf16.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;

// Drives a ChatWindow through a live ChatSession and then reads what reached the fake client,
// which keeps shares, accepts and cancels in vectors. The fixture builds one online friend and a
// folder of small files under the client's home, and Open gives the window for that friend.
// Outgoing files enter through SendFiles, a drop or a paste, and Offered turns the recorded shares
// into text to compare. Incoming transfers enter through the session's signal methods or directly
// through the window's own. The vectors grow through a test, so a loop over cases clears them, or
// relies on nothing having been sent.
std::string Bare(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

// A session handle the window only names.
FileShareHandle Handle(int n) { return FileShareHandle{static_cast<uint64_t>(n)}; }

// Qt's characterCount includes the closing paragraph separator, so the range from 0 covers the
// whole document. The result is UTF-8, so it can be searched for the Chinese literals in this
// file.
std::string HistoryText(ChatWindow& w) {
  return ui::WideToUtf8(HistoryEdit::ToPlainText(*w.history().document(), 0,
                                                 w.history().document()->characterCount()));
}

class ChatWindowFilesTest : public ::testing::Test {
 protected:
  // Qt needs its application object before a widget is made, so this runs once, ahead of the first
  // fixture.
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
  // The friend is online before the session exists. The session is built on views_, and views_ is
  // then given the session, so both steps must be done before a test opens a window.
  void SetUp() override {
    client_.data->GetSelf()->name = "Me";
    peer_ = client_.AddFriend(Bare("1002"), "Alice");
    Online("TalkProxy_1");
    session_ = std::make_unique<ChatSession>(client_, views_);
    views_.Attach(session_.get());
    send_ = client_.home / "send";
    fs::create_directories(send_ / "folder");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      // Each file holds its own name as content, so a.txt is five bytes long and none of the three
      // is empty.
      std::ofstream(send_ / name) << name;
    }
  }
  // The session was built on client_ and views_, so it goes while both still exist.
  void TearDown() override { session_.reset(); }
  // The peer comes online on the resource, which names "share-v1" in its capabilities.
  void Online(const std::string& resource) {
    // SetOnline has to come first: the next line uses at(), which throws when the buddy has no
    // entry for the resource.
    client_.SetOnline(peer_, resource);
    peer_->resources.at(resource).status.share = true;
  }
  // The conversation holds the window by a smart pointer, so the returned reference is only
  // borrowed. Tests that close the conversation do not use the window afterwards.
  ChatWindow& Open() {
    Conversation* c = session_->OpenChatWith(*peer_);
    EXPECT_NE(c, nullptr);
    return *dynamic_cast<ChatWindow*>(c->window.get());
  }
  std::string Path(const char* name) const { return (send_ / name).string(); }
  // The first item of every offer made so far.
  std::vector<std::string> Offered() const {
    // Gives lines such as "a.txt to 1002@<domain>/TalkProxy_1". The full address is kept, resource
    // included, so a test also checks which of the peer's resources was chosen. at(0) throws if an
    // offer has an empty manifest.
    std::vector<std::string> names;
    for (const auto& share : client_.shares) {
      names.push_back(share.manifest.items.at(0).name + " to " + share.peer.Str());
    }
    return names;
  }
  // Drops the data on the widget (the window itself unless given).
  static bool Drop(QWidget& on, const QMimeData& data) {
    // Sends the drag and the drop one after the other, and the drop goes out even if the drag was
    // refused. A refused case therefore also proves that the drop itself sends nothing. The result
    // tells only whether the drag was accepted.
    QDragEnterEvent enter(QPoint(50, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&on, &enter);
    QDropEvent event(QPointF(50, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&on, &event);
    return enter.isAccepted();
  }
  // Local files as a file manager offers them: their URLs, and their paths as text.
  QMimeData* FilesAsCopied(const std::vector<const char*>& names) const {
    // The caller owns the result: the clipboard takes it over in setMimeData, and the drop test
    // wraps it in a unique_ptr. Carrying the paths as text too is what lets a test notice an
    // editor that types them instead of sending the files.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QStringList paths;
    for (const char* name : names) {
      urls.push_back(QUrl::fromLocalFile(QString::fromStdString(Path(name))));
      paths.push_back(QString::fromStdString(Path(name)));
    }
    data->setUrls(urls);
    data->setText(paths.join('\n'));
    return data;
  }

  chat_test::FakeClient client_;
  ChatWindowViews views_;
  std::unique_ptr<ChatSession> session_;
  Buddy* peer_ = nullptr;
  fs::path send_;
};

TEST_F(ChatWindowFilesTest, OnlyTheFirstPathThatIsNoFolderIsOffered) {
  ChatWindow& w = Open();
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    const char* offered;  // null: nothing
  };
  // SendFiles makes at most one offer. For {folder, b.txt} the folder is passed over and b.txt is
  // offered; for {gone.txt, a.txt} the missing path is still taken, because only folders are
  // skipped.
  const std::vector<Case> cases = {
      {"three files", {Path("a.txt"), Path("b.txt"), Path("c.txt")}, "a.txt"},
      {"a folder, then a file", {Path("folder"), Path("b.txt")}, "b.txt"},
      {"folders only", {Path("folder")}, nullptr},
      {"a missing path counts as a file", {Path("gone.txt"), Path("a.txt")}, "gone.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same window serves all the cases, so offers from the previous one would otherwise stay
    // in the list.
    client_.shares.clear();
    w.SendFiles(c.paths);
    if (c.offered == nullptr) {
      EXPECT_TRUE(client_.shares.empty());
    } else {
      EXPECT_EQ(Offered(), (std::vector<std::string>{std::string(c.offered) + " to " +
                                                     Bare("1002") + "/TalkProxy_1"}));
    }
  }
}

TEST_F(ChatWindowFilesTest, APeerThatCannotReceiveGetsItsNoticeAndNothingIsOffered) {
  struct Case {
    const char* what;
    // Applied to the buddy after the window is open, so the window must judge the peer when the
    // files are sent and not when it was opened.
    std::function<void(Buddy&)> peer;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"offline", [](Buddy& b) { b.resources.clear(); }, "对方隐身或不在线，无法收到您的发送请求"},
      {"no file transfer",
       [](Buddy& b) {
         for (auto& [name, entry] : b.resources) {
           entry.status.share = false;
         }
       },
       "对方的版本不支持文件传输，无法收到您的发送请求"},
      {"on the web site only",
       [](Buddy& b) {
         // The site's resource replaces the desktop one and is available, so this peer counts as
         // online. That separates the case from the first one, where no resource is left.
         b.resources.clear();
         net::Status web;
         web.jid = net::Jid(b.jid.BareJid().Str() + "/WTalkProxy_1");
         web.available = true;
         web.show = net::Status::kShowOnline;
         b.UpdateResource(web);
       },
       "无法向网站在线的好友传文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case changed the resources, so each pass starts again from a single one that
    // can receive files.
    peer_->resources.clear();
    Online("TalkProxy_1");
    ChatWindow& w = Open();
    c.peer(*peer_);
    // An open window may already hold rich objects, so the check below compares the count before
    // and after. A notice with its picture takes n to n + 1, while the web-site line leaves n as
    // it was.
    const std::size_t objects_before = [&] {
      std::size_t n = 0;
      ui::ForEachRichObject(*w.history().document(), [&](ui::RichObject&, int) { ++n; });
      return n;
    }();
    w.SendFiles({Path("a.txt")});
    EXPECT_TRUE(client_.shares.empty());
    EXPECT_NE(HistoryText(w).find(c.line), std::string::npos) << HistoryText(w);
    std::size_t objects = 0;
    ui::ForEachRichObject(*w.history().document(), [&](ui::RichObject&, int) { ++objects; });
    // The notices carry the info picture; the web-site line is the recommendation instead.
    const bool recommendation = std::string(c.what) == "on the web site only";
    EXPECT_EQ(objects - objects_before, recommendation ? 0u : 1u);
    // Ends this case's conversation, so w is not used past this point and the next pass calls Open
    // afresh.
    session_->CloseConversation(w.conversation());
  }
}

TEST_F(ChatWindowFilesTest, ThisProgramsOwnResourceWithShareCapsReceivesFiles) {
  // SetUp left TalkProxy_1 online with file sharing. It must go, or the offer could be addressed
  // to it instead of "pc".
  peer_->resources.clear();
  Online("pc");  // no client kind: the desktop program
  ChatWindow& w = Open();
  w.SendFiles({Path("a.txt")});
  EXPECT_EQ(Offered(), (std::vector<std::string>{"a.txt to " + Bare("1002") + "/pc"}));
}

TEST_F(ChatWindowFilesTest, DroppedLocalFilesAreSentAndOtherUrlsRefused) {
  ChatWindow& w = Open();
  QMimeData remote;
  remote.setUrls({QUrl("https://www.zarn.test/a.txt")});
  EXPECT_FALSE(Drop(w, remote));
  EXPECT_TRUE(client_.shares.empty());
  QMimeData files;
  // Two filters are needed to reach b.txt: the web address is not a local file, and the first
  // local path is a folder. One usable file is enough for the drag to be accepted.
  files.setUrls({QUrl("https://www.zarn.test/x.txt"),
                 QUrl::fromLocalFile(QString::fromStdString(Path("folder"))),
                 QUrl::fromLocalFile(QString::fromStdString(Path("b.txt")))});
  EXPECT_TRUE(Drop(w, files));
  EXPECT_EQ(Offered(), (std::vector<std::string>{"b.txt to " + Bare("1002") + "/TalkProxy_1"}));

  // On the input editor, files are the window's too: sent, not typed as their paths.
  const std::unique_ptr<QMimeData> copied(FilesAsCopied({"a.txt"}));
  EXPECT_TRUE(Drop(w.input(), *copied));
  // The list still holds b.txt from the drop on the window, so the second entry is the one made by
  // the editor.
  EXPECT_EQ(Offered().size(), 2u);
  EXPECT_EQ(Offered().back(), "a.txt to " + Bare("1002") + "/TalkProxy_1");
  EXPECT_TRUE(w.input().IsEmpty());
  QMimeData text;
  text.setText("just words");
  EXPECT_TRUE(Drop(w.input(), text));
  EXPECT_FALSE(w.input().IsEmpty()) << "text still drops into the editor";
}

TEST_F(ChatWindowFilesTest, CtrlVPutsAPictureInTheInputAndSendsFilesOnlyOneToOneAndOnline) {
  ChatWindow& w = Open();
  QImage picture(12, 8, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::darkCyan);
  // Counts the objects embedded in the input and ignores its text. The lambda reads the editor
  // anew at each call.
  const auto objects_in_input = [&] {
    std::vector<ChatEdit::Object> objects;
    (void)w.input().GetRange(0, w.input().GetLength(), objects);
    return objects.size();
  };
  // The clipboard takes ownership of the data, so it is allocated with new and not deleted here.
  // It also stays on the clipboard, which lets the offline and the online paste use the same
  // picture.
  auto* image = new QMimeData;
  image->setImageData(picture);
  QApplication::clipboard()->setMimeData(image);
  // With the client closed the paste must leave the count at 0; the same clipboard with the client
  // online then takes it to 1.
  client_.state = PUMP_CLOSED;
  w.PasteFromClipboard();
  EXPECT_EQ(objects_in_input(), 0u) << "offline";
  client_.state = PUMP_ONLINE;
  w.PasteFromClipboard();
  EXPECT_EQ(objects_in_input(), 1u);

  QApplication::clipboard()->setMimeData(FilesAsCopied({"c.txt"}));
  // The input already holds the pasted picture, so the length is compared with this value and not
  // with zero.
  const int before = w.input().GetLength();
  // A real key press reaches the editor first, so this also covers the way from the editor's
  // shortcut to the window, which the direct calls above skip.
  QTest::keyClick(&w.input(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Offered(), (std::vector<std::string>{"c.txt to " + Bare("1002") + "/TalkProxy_1"}));
  EXPECT_EQ(w.input().GetLength(), before) << "the file's path is not typed";

  // A group chat pastes neither.
  const net::Jid room("g1@group." + ChatServerDomain() + "/Me:1001");
  Conversation* group = session_->CreateConversation(Conversation::kGroupChat, room);
  auto* group_window = dynamic_cast<ChatWindow*>(session_->EnsureWindow(*group));
  ASSERT_NE(group_window, nullptr);
  // A new object is needed, since the clipboard owned the earlier one and has replaced it since.
  auto* again = new QMimeData;
  again->setImageData(picture);
  QApplication::clipboard()->setMimeData(again);
  group_window->PasteFromClipboard();
  std::vector<ChatEdit::Object> objects;
  (void)group_window->input().GetRange(0, group_window->input().GetLength(), objects);
  EXPECT_TRUE(objects.empty());
  // The clipboard belongs to the whole application, so later tests would otherwise find this
  // picture on it.
  QApplication::clipboard()->clear();
}

TEST_F(ChatWindowFilesTest, AnOfferShowsARowThatAsksThroughTheSessionUntilItEnds) {
  ChatWindow& w = Open();
  // user_sends is false, so the peer is the sender and the row is introduced with "Alice: ".
  const FileShareOffer offer{{"k", 1},
                             Handle(7),
                             chat_test::MakeManifest({{"report.pdf", 4096}}),
                             net::Jid(Bare("1002") + "/TalkProxy_1"),
                             /*user_sends=*/false};
  // The offer creates the row and the state call then finds it by its session, so the two must
  // come in this order.
  session_->OnFileShareOffer(offer);
  session_->OnFileShareState(offer.session, FS_OFFER);
  FileShareCtrl* row = w.FindTransferRow(offer.session);
  ASSERT_NE(row, nullptr);
  EXPECT_NE(HistoryText(w).find("Alice: "), std::string::npos);
  EXPECT_EQ(row->size(), QSize(350, 70));
  EXPECT_EQ(row->parentWidget(), w.history().viewport()) << "the history view shows the row";
  // The click runs the whole way back: row, window, session, client. The folder recorded with the
  // answer is the client's document folder, as nobody picks one here.
  QTest::mouseClick(&row->link(FileShareCtrl::Link::kAccept), Qt::LeftButton);
  ASSERT_EQ(client_.accepts.size(), 1u);
  EXPECT_EQ(client_.accepts[0].session, offer.session);
  EXPECT_TRUE(client_.accepts[0].accept);
  EXPECT_EQ(client_.accepts[0].folder, client_.DocumentDir());

  session_->OnFileShareNextFile(offer.session, "report.pdf", 4096);
  session_->OnFileShareRename(offer.session, "report-1.pdf");
  // 4096 bytes are shown as 4.0 KB. The rename gives no size, so the label has to keep the one
  // from the file announcement.
  EXPECT_EQ(row->name_label().text().toStdString(), "report-1.pdf（4.0 KB）");
  session_->OnFileShareState(offer.session, FS_LOCAL_CANCEL);
  // The row leaves the lookup but its widget lives on in the history, which is why its state can
  // still be read below.
  EXPECT_EQ(w.FindTransferRow(offer.session), nullptr) << "an ended row leaves the map";
  EXPECT_EQ(row->state(), FS_LOCAL_CANCEL);
  w.OnFileProgress(offer.session, 100);
  w.OnFileState(offer.session, FS_COMPLETE);
  EXPECT_EQ(row->state(), FS_LOCAL_CANCEL) << "later events for the session do nothing";
}

TEST_F(ChatWindowFilesTest, ClosingTheWindowCancelsTheTransfersStillRunning) {
  ChatWindow& w = Open();
  const FileShareManifest manifest = chat_test::MakeManifest({{"a.txt", 10}});
  // The third argument says whether the user sends, so this first row is the one introduced with
  // "Me: ".
  w.ShowFileOffer(Handle(1), manifest, true);
  w.ShowFileOffer(Handle(2), manifest, false);
  w.ShowFileOffer(Handle(3), manifest, false);
  // Completion takes transfer 2 out of the running ones, so closing cancels 1 and 3 and leaves 2
  // alone.
  w.OnFileState(Handle(2), FS_COMPLETE);
  EXPECT_NE(HistoryText(w).find("Me: "), std::string::npos);
  session_->CloseConversation(w.conversation());
  EXPECT_EQ(client_.cancels, (std::vector<FileShareHandle>{Handle(1), Handle(3)}));
}

TEST_F(ChatWindowFilesTest, AReceivedClipFillsEveryPlaceholderOfItsNameOnly) {
  ChatWindow& w = Open();
  QImage picture(4, 3, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::magenta);
  const std::string name = ClipImageName(picture);
  // Forty characters is the length of a SHA-1 in hex, so this is a well-formed name that differs
  // from the picture's.
  const std::string other(40, 'b');
  for (const std::string& sha1 : {name, other, name}) {
    Message m = chat_test::Incoming(Bare("1002") + "/TalkProxy_1", "/clip-image");
    // The body "/clip-image" is 11 characters long, so pos=0 and len=11 turn all of it into the
    // placeholder. x and y repeat the picture's size of 4 by 3.
    m.param = "/clip-image:pos=0,len=11,sha1=" + sha1 + ",x=4,y=3";
    w.ShowMessage(m);
  }
  fs::create_directories(ClipImageFolder());
  ASSERT_TRUE(SaveClipImageFile(picture));
  // The picture is on disk before the window hears of it. The name without ".png" is what the
  // placeholders carry as their sha1.
  w.OnClipFileReceived(name + ".png");
  std::vector<std::pair<std::string, bool>> clips;  // name, shows the picture
  ui::ForEachRichObject(*w.history().document(), [&](ui::RichObject& object, int) {
    const QVariant value = RichObjectValue(object);
    if (value.canConvert<ClipImage>()) {
      const ClipImage clip = value.value<ClipImage>();
      // Hashing the image now shown tells a filled placeholder from a waiting one: only the real
      // picture hashes back to name.
      clips.emplace_back(clip.sha1, ClipImageName(clip.image) == name);
    }
  });
  EXPECT_EQ(clips, (std::vector<std::pair<std::string, bool>>{
                       {name, true}, {other, false}, {name, true}}));
}

}  // namespace
}  // namespace jwtalk
