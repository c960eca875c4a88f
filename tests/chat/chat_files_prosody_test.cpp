// Two friends, each signed on through a real talk pump with a chat session and real chat
// windows, on a Prosody of the test's own: a file the one drops on a window reaches the other
// through the row in the other's window, and each answer to an offer ends both rows alike.

#include "base/service_settings.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "chat/file_share_ctrl.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "net/ssl_adapter.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "support/prosody_server.h"
#include "support/qt_widget_app.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "talk/talk_message_id.h"
#include "talk/talk_pump.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ProsodyServer;
using Link = FileShareCtrl::Link;

std::string Bare(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string, which differs from any content sent here.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One user: the client side, a talk pump and a chat session with real windows on it.
struct Side {
  // The function handed to the pump answers a host name with that name alone. The client gets the
  // pump's address here, before the session is built on the client.
  Side(const std::string& uid, bool fresh)
      : client(uid, fresh),
        pump([](const std::string& host) { return std::vector<std::string>{host}; }) {
    client.pump = &pump;
    client.data->GetSelf()->name = "U" + uid;
  }
  ~Side() {
    session.reset();  // the windows go before the pump
  }
  // Login only starts the sign-on. The wait keeps Qt events running until the pump reports online,
  // and gives false after 20 seconds. The session is made after that, so it does not see the
  // states passed through on the way.
  bool SignOn(const std::string& uid, int port) {
    net::XmppClientSettings settings;
    settings.set_user(uid);
    settings.set_pass(net::CryptString(uid + "-secret"));
    settings.set_host(ChatServerDomain());
    settings.set_resource("pc");
    // The connection goes straight to the local port, while the host set above remains the chat
    // domain, the name the server's certificate is issued for.
    settings.set_server(net::SocketAddress("127.0.0.1", port));
    pump.Login(settings);
    if (!testing_support::WaitUntilProcessingEvents([&] { return pump.GetState() == PUMP_ONLINE; },
                                                    20s)) {
      return false;
    }
    pump.PostToTalkThread(MSG_ROSTER);  // as the Client does at sign-on
    net::Status presence;
    presence.available = true;
    presence.show = net::Status::kShowOnline;
    pump.PostToTalkThread(MSG_PRESENCE_OUT,
                          std::make_unique<net::TypedMessageData<net::Status>>(presence));
    session = std::make_unique<ChatSession>(client, views);
    // The views need the session before the pump is connected to it, because a signal from the
    // pump can make the session open a window.
    views.Attach(session.get());
    ConnectToPump(pump, *session);
    return true;
  }
  // The friend, online on this program's resource with file transfer.
  Buddy* Friend(const std::string& uid) {
    Buddy* buddy = client.AddFriend(Bare(uid), "U" + uid);
    client.SetOnline(buddy, "pc");
    // The resource is "pc", the name SignOn logs in with, so an offer addressed to it reaches the
    // other side. If the names drifted apart, at() would throw or the offer would go to a resource
    // nobody uses.
    buddy->resources.at("pc").status.share = true;
    return buddy;
  }
  // Null both when there is no conversation yet and when its window is not a ChatWindow, so
  // callers can use it to wait for a window.
  ChatWindow* Window(const std::string& uid) const {
    Conversation* c = session->FindConversation(net::Jid(Bare(uid)));
    return c != nullptr ? dynamic_cast<ChatWindow*>(c->window.get()) : nullptr;
  }
  // The newest transfer row of the conversation's window; null while there is none.
  FileShareCtrl* LastRow(const std::string& uid) const {
    ChatWindow* w = Window(uid);
    if (w == nullptr) {
      return nullptr;
    }
    // Runs through all children without stopping at a match, since the newest row is the last one;
    // rows of earlier transfers stay in the window.
    FileShareCtrl* last = nullptr;
    for (QObject* child : w->history().viewport()->children()) {
      if (auto* row = dynamic_cast<FileShareCtrl*>(child)) {
        last = row;  // children stay in the order they came
      }
    }
    return last;
  }

  // The session holds on to the client and the views, so it is declared after them and is
  // destroyed before them.
  chat_test::FakeClient client;
  TalkPump pump;
  ChatWindowViews views;
  std::unique_ptr<ChatSession> session;
};

class ChatFilesProsodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed";
    testing_support::EnsureWidgetApp();
    // The settings belong to the whole process and are kept here so that TearDown can put them
    // back for the tests that follow.
    saved_settings_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_settings_;
    settings.peer_local_address = "127.0.0.1";  // loopback only
    jwbase::SetServiceSettings(settings);
    ann_ = std::make_unique<Side>("1001", /*fresh=*/true);
    bob_ = std::make_unique<Side>("1002", /*fresh=*/false);
    // The test's own authority has to be known before the first sign-on, or the TLS handshake with
    // the server would fail on its certificate.
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
    const auto issued = ca_.IssueServerCert(ChatServerDomain());
    server_ = std::make_unique<ProsodyServer>(
        dir_.path() / "prosody",
        ProsodyServer::Options{ChatServerDomain(), issued.cert, issued.key});
    for (const char* user : {"1001", "1002"}) {
      server_->AddUser(user, std::string(user) + "-secret");
    }
    // Each user is in the other's roster, so both know each other as friends. Accounts and rosters
    // are set up before the server starts.
    server_->AddRosterItem("1001", Bare("1002"), "U1002", "Friends");
    server_->AddRosterItem("1002", Bare("1001"), "U1001", "Friends");
    ASSERT_TRUE(server_->Start()) << server_->ReadLog();
    ASSERT_TRUE(ann_->SignOn("1001", server_->c2s_port()));
    ASSERT_TRUE(bob_->SignOn("1002", server_->c2s_port()));
    // Enters the friend on the client side as well and marks the resource as able to take files,
    // without waiting for the roster and presence to arrive.
    ann_->Friend("1002");
    bob_->Friend("1001");
    outbox_ = dir_.path() / "outbox";
    fs::create_directories(outbox_);
  }
  void TearDown() override {
    // Both sides go while the server is still running; the authority file and the settings are
    // reset once nothing uses them any more.
    ann_.reset();
    bob_.reset();
    server_.reset();
    net::SSLAdapter::SetExtraCaFile({});
    jwbase::SetServiceSettings(saved_settings_);
  }

  // Declared before the authority, whose initialiser already asks for this directory's path.
  testing_support::TempDir dir_;
  testing_support::TestCa ca_{dir_.path()};
  jwbase::ServiceSettings saved_settings_;
  std::unique_ptr<ProsodyServer> server_;
  std::unique_ptr<Side> ann_;
  std::unique_ptr<Side> bob_;
  fs::path outbox_;
};

TEST_F(ChatFilesProsodyTest, EachAnswerToAnOfferEndsBothRowsAndOnlyAnAcceptStoresTheFile) {
  struct Case {
    const char* what;
    Link answer;  // the link Bob clicks; kCancel: Ann withdraws her offer instead
    int ann_end;  // Ann's row
    int bob_end;  // Bob's row
    const char* ann_text;
    const char* bob_text;
  };
  // The ends mirror each other: whoever clicks sees a local cancel and the other a remote one. An
  // accepted file leaves Bob's end text empty, as his row shows links instead.
  const std::vector<Case> cases = {
      {"accepted", Link::kAccept, FS_COMPLETE, FS_COMPLETE, "发送完成", ""},
      {"declined", Link::kDecline, FS_REMOTE_CANCEL, FS_LOCAL_CANCEL, "已被对方取消", "已被您取消"},
      {"withdrawn", Link::kCancel, FS_LOCAL_CANCEL, FS_REMOTE_CANCEL, "已被您取消", "已被对方取消"},
  };
  ChatWindow* ann_window = ann_->Window("1002");
  // No window exists before the chat is opened, which shows that the one used below comes from
  // OpenChatWith.
  ASSERT_EQ(ann_window, nullptr);
  ASSERT_NE(ann_->session->OpenChatWith(*ann_->client.data->FindBuddy(net::Jid(Bare("1002")))),
            nullptr);
  ann_window = ann_->Window("1002");
  ASSERT_NE(ann_window, nullptr);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "report-" + std::to_string(++n) + ".bin";
    // n was raised in the line above, so the first file is report-1.bin with 300001 bytes of b.
    // Name, size and content differ from case to case, and a file left by an earlier case cannot
    // pass for the present one.
    const std::string bytes(300000 + n, static_cast<char>('a' + n));
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before it is offered.
    std::ofstream(outbox_ / name, std::ios::binary) << bytes;
    // Bob's row from the case before is still in his window. Remembering it lets the wait below
    // tell the new offer from the old row; in the first case it is null.
    FileShareCtrl* before = bob_->LastRow("1001");
    ann_window->SendFiles({(outbox_ / name).string()});

    FileShareCtrl* bob_row = nullptr;
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] {
          // Fetched again on each try, since the window and the row appear only when the offer
          // arrives; the last try leaves the row in bob_row for the clicks.
          bob_row = bob_->LastRow("1001");
          return bob_row != nullptr && bob_row != before && bob_row->state() == FS_OFFER;
        },
        30s))
        << "Bob's window shows the offer";
    FileShareCtrl* ann_row = ann_->LastRow("1002");
    ASSERT_NE(ann_row, nullptr);
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return ann_row->state() == FS_OFFER; }, 30s));
    // 300001 / 1024 is 292.97, shown as 293.0; the two later sizes, one and two bytes larger,
    // round to the same figure.
    EXPECT_EQ(bob_row->name_label().text().toStdString(), name + "（293.0 KB）");
    // A withdrawal is clicked in Ann's own row, the other answers in Bob's.
    if (c.answer == Link::kCancel) {
      QTest::mouseClick(&ann_row->link(Link::kCancel), Qt::LeftButton);
    } else {
      QTest::mouseClick(&bob_row->link(c.answer), Qt::LeftButton);
    }
    // The end states are numbered from FS_COMPLETE upwards, so one comparison covers completion
    // and both cancels. Both rows are awaited because the answer has to cross the server before
    // the other side ends.
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return ann_row->state() >= FS_COMPLETE && bob_row->state() >= FS_COMPLETE; }, 60s))
        << "Ann " << ann_row->state() << ", Bob " << bob_row->state();
    EXPECT_EQ(ann_row->state(), c.ann_end);
    EXPECT_EQ(bob_row->state(), c.bob_end);
    EXPECT_EQ(ann_row->end_label().text().toStdString(), c.ann_text);
    EXPECT_EQ(bob_row->end_label().text().toStdString(), c.bob_text);
    const fs::path received = fs::path(jwbase::AppConfig().GetString("run.document-dir")) / name;
    if (c.bob_end == FS_COMPLETE) {
      EXPECT_EQ(ReadAll(received), bytes);
      EXPECT_FALSE(bob_row->link(Link::kOpenFile).isHidden());
      EXPECT_FALSE(bob_row->link(Link::kOpenFolder).isHidden());
    } else {
      // Neither a declined nor a withdrawn offer may leave a file behind, not even a partial one
      // under the final name.
      EXPECT_FALSE(fs::exists(received));
    }
  }
}

}  // namespace
}  // namespace jwtalk
