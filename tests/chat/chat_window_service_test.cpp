// Chat windows on the local service: the user types into the window, the demo friend gets the
// message over the real Prosody and answers, and the answer shows in the history view; a group
// chat the user starts from the window lists the user as its owner and the invited friend.

#include "base/service_settings.h"
#include "chat/buddy_item_muc.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "chat_test_env.h"
#include "net/ssl_adapter.h"
#include "storage/buddy.h"
#include "support/local_service.h"
#include "support/qt_widget_app.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/muc_records.h"
#include "talk/talk_message_id.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"
#include "ui/utf16.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// The demo user signed on to the local service, with a chat session on real chat windows.
class ChatWindowServiceTest : public ::testing::Test {
 protected:
  // An ASSERT that fails here returns from SetUp, and gtest then skips the test body but still
  // runs TearDown. TearDown can therefore meet an empty client_, pump_ or session_, and it uses
  // nothing but reset() on them.
  void SetUp() override {
    ASSERT_TRUE(service_.Start()) << "the local service did not start:\n"
                                  << service_.ReadOutput();
    testing_support::EnsureWidgetApp();
    // Starts from a copy of the saved settings, so the fields not set below keep their values and
    // saved_settings_ stays as it was for TearDown.
    jwbase::ServiceSettings settings = saved_settings_;
    settings.chat_domain = service_.Setting("chat_domain");
    settings.namespace_prefix = service_.Setting("namespace_prefix");
    settings.group_chat_domain = service_.Setting("group_chat_domain");
    jwbase::SetServiceSettings(settings);
    SetXmppServiceSettings(XmppServiceSettings());
    net::SSLAdapter::SetExtraCaFile(service_.ca_cert().string());
    domain_ = settings.chat_domain;

    const std::string uid = LocalService::kDemoNode;
    client_.emplace(uid);
    client_->data = std::make_unique<DataManager>(uid + "@" + domain_);
    client_->data->Load();
    client_->data->GetSelf()->name = "Demo User";
    // This resolver answers for the loopback address alone and gives an empty list for other
    // hosts, so a name lookup made through it cannot lead the test off the machine.
    pump_ = std::make_unique<TalkPump>([](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    });
    client_->pump = pump_.get();
    net::XmppClientSettings login;
    login.set_user(uid);
    login.set_pass(net::CryptString(LocalService::kDemoPassword));
    // The host is the chat domain the account belongs to, while set_server below gives the
    // socket's real target, the loopback address with the port the service reports.
    login.set_host(domain_);
    login.set_resource("pc");
    login.set_server(net::SocketAddress("127.0.0.1", service_.xmpp_plain_port()));
    pump_->Login(login);
    // Login works in the background, so the test handles events until the pump is online or 20
    // seconds have passed. The presence below is posted after that, when there is a stream to
    // carry it.
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return pump_->GetState() == PUMP_ONLINE; }, 20s));
    net::Status presence;
    presence.available = true;
    presence.show = net::Status::kShowOnline;
    pump_->PostToTalkThread(MSG_PRESENCE_OUT,
                            std::make_unique<net::TypedMessageData<net::Status>>(presence));
    client_->SetOnline(client_->data->GetSelf(), "pc");

    // The data set's second friend, online, under the service's node of its id.
    peer_ = "-" + std::to_string(LocalService::kDemoUid + 2) + "@" + domain_;
    buddy_ = client_->AddFriend(peer_, "王小明");
    client_->SetOnline(buddy_, "pc");
    // The session takes views_ in its constructor and views_ learns of the session through Attach,
    // so both steps are needed before a chat is opened. The pump is connected after them.
    session_ = std::make_unique<ChatSession>(*client_, views_);
    views_.Attach(session_.get());
    ConnectToPump(*pump_, *session_);
  }
  // The session goes first because it was given *client_ and is connected to the pump. The
  // settings, names and CA file are set through global functions, so they are put back for the
  // tests that run later in this process.
  void TearDown() override {
    session_.reset();
    pump_.reset();
    client_.reset();
    net::SSLAdapter::SetExtraCaFile({});
    jwbase::SetServiceSettings(saved_settings_);
    SetXmppServiceSettings(saved_names_);
  }
  // Gives null when the session returns no conversation or when the window is of another class, so
  // a caller asserts on the result before using it. The window belongs to the conversation.
  ChatWindow* OpenChat() {
    Conversation* conversation = session_->OpenChatWith(*buddy_);
    return conversation != nullptr ? dynamic_cast<ChatWindow*>(conversation->window.get())
                                   : nullptr;
  }

  // Must stay above service_, whose initializer reads dir_.path(); in that order the directory
  // also outlives the service.
  testing_support::TempDir dir_;
  LocalService service_{dir_.path() / "service", {}};
  // Read while the fixture is constructed, before SetUp installs the local service's domains. The
  // names on the next line are saved the same way.
  const jwbase::ServiceSettings saved_settings_ = jwbase::GetServiceSettings();
  const XmppServiceSettings saved_names_{ServiceNamespacePrefix(), GroupChatDomain()};
  std::string domain_;
  std::string peer_;
  // Optional because the client needs the uid that SetUp supplies, and because TearDown has to
  // destroy it at a chosen point.
  std::optional<chat_test::FakeClient> client_;
  std::unique_ptr<TalkPump> pump_;
  Buddy* buddy_ = nullptr;
  ChatWindowViews views_;
  std::unique_ptr<ChatSession> session_;  // declared last: it uses the members above
};

TEST_F(ChatWindowServiceTest, TypedMessageReachesTheDemoFriendAndTheAnswerShows) {
  ChatWindow* window = OpenChat();
  ASSERT_NE(window, nullptr);
  QTest::keyClicks(&window->input(), QStringLiteral("Lunch at noon?"));
  // Ctrl+Enter is the sending key as long as the user has not set chat.simple-send.
  QTest::keyClick(&window->input(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(window->input().IsEmpty()) << "sent";

  // Reads the whole document again at each call, so the wait below sees text that was added in the
  // meantime.
  const auto shown = [&] {
    QTextDocument& doc = *window->history().document();
    return ui::WideToUtf8(HistoryEdit::ToPlainText(doc, 0, doc.characterCount()));
  };
  // The user's own line is expected without a wait, since sending puts it into the view at once.
  EXPECT_NE(shown().find("Lunch at noon?"), std::string::npos);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return shown().find("王小明 ") != std::string::npos; }, 30s))
      << "the demo friend's answer shows; the view holds:\n"
      << shown();
  const std::string text = shown();
  const std::string after = text.substr(text.find("王小明 "));
  EXPECT_GT(after.find('\n'), 0U);
  EXPECT_LT(after.find('\n') + 1, after.size()) << "the answer's body follows its header";
}

TEST_F(ChatWindowServiceTest, AGroupChatStartedFromTheWindowListsItsOwnerAndTheInvitee) {
  ChatWindow* window = OpenChat();
  ASSERT_NE(window, nullptr);
  window->Invite({peer_}, false);
  Buddy* self = client_->data->GetSelf();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return window->FindMember(self) != nullptr; }, 20s))
      << "the room answers the user's own presence";
  // Fetched from the window after the wait: the same window that began as a chat with one friend
  // now shows a group conversation.
  Conversation& room = window->conversation();
  EXPECT_TRUE(room.IsGroup());
  EXPECT_TRUE(room.owner) << "the room's creator owns it";

  // The wait above has already shown that the user's row exists, so the invitee's row is the one
  // that needs an assertion of its own.
  BuddyItemMuc* own = window->FindMember(self);
  BuddyItemMuc* invitee = window->FindMember(buddy_);
  ASSERT_NE(invitee, nullptr);
  EXPECT_EQ(own->GetText(), "Demo User(群主)");
  EXPECT_EQ(invitee->GetSubText(), "已经邀请，等待加入");
  contacts::ItemTree& list = window->member_list();
  // The rows are the children of item 0 in display order, so index 0 is the owner and index 1 the
  // friend who has not joined yet.
  EXPECT_EQ(list.GetItem(list.GetChildren(0).at(0)), own) << "the user's row comes first";
  EXPECT_EQ(list.GetItem(list.GetChildren(0).at(1)), invitee);

  appdata::MenuCmdList menu;
  invitee->GetMenu(menu);
  std::vector<std::string> texts;
  for (const auto& command : menu.commands()) {
    // The last element of a command's path is the label that the menu shows.
    texts.push_back(command->GetPath().back());
  }
  // An ASSERT, because the commands are invoked below by position: index 2 invites again and index
  // 3 deletes.
  ASSERT_EQ(texts, (std::vector<std::string>{"Send instant messages(&S)",
                                             "View my profile page(&P)", "Invite agian(&D)",
                                             "Delete(&D)"}));
  // Inviting again sends a second invitation into the room.
  menu.commands()[2]->Invoke();
  // The first request came from window->Invite and the second from the menu, so index 1 is the one
  // to examine.
  const auto invites = client_->Posted<MucInviteRequest>(MSG_MUC_SEND_INVITE);
  ASSERT_EQ(invites.size(), 2u);
  EXPECT_EQ(invites[1].invitee, peer_);
  EXPECT_EQ(invites[1].room, room.GetJidText());
  // This command destroys the row, so invitee must not be used after it; the check searches by
  // buddy_ instead.
  menu.commands()[3]->Invoke();
  EXPECT_EQ(window->FindMember(buddy_), nullptr) << "the row deleted itself";
}

}  // namespace
}  // namespace jwtalk
