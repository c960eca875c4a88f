// A chat window on the local service: the user types into the window, the demo friend gets
// the message over the real Prosody and answers, and the answer shows in the history view.

#include "base/service_settings.h"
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
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"
#include "ui/utf16.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

TEST(ChatWindowServiceTest, TypedMessageReachesTheDemoFriendAndTheAnswerShows) {
  testing_support::TempDir dir;
  LocalService service(dir.path() / "service", {});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  testing_support::EnsureWidgetApp();
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = saved;
  settings.chat_domain = service.Setting("chat_domain");
  settings.namespace_prefix = service.Setting("namespace_prefix");
  settings.group_chat_domain = service.Setting("group_chat_domain");
  jwbase::SetServiceSettings(settings);
  const XmppServiceSettings saved_names{ServiceNamespacePrefix(), GroupChatDomain()};
  SetXmppServiceSettings(XmppServiceSettings());
  net::SSLAdapter::SetExtraCaFile(service.ca_cert().string());
  const std::string domain = settings.chat_domain;
  {
    const std::string uid = LocalService::kDemoNode;
    chat_test::FakeClient client(uid);
    client.data = std::make_unique<DataManager>(uid + "@" + domain);
    client.data->Load();
    client.data->GetSelf()->name = "Demo User";
    TalkPump pump([](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    });
    client.pump = &pump;
    net::XmppClientSettings login;
    login.set_user(uid);
    login.set_pass(net::CryptString(LocalService::kDemoPassword));
    login.set_host(domain);
    login.set_resource("pc");
    login.set_server(net::SocketAddress("127.0.0.1", service.xmpp_plain_port()));
    pump.Login(login);
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return pump.GetState() == PUMP_ONLINE; }, 20s));
    net::Status presence;
    presence.available = true;
    presence.show = net::Status::kShowOnline;
    pump.PostToTalkThread(MSG_PRESENCE_OUT,
                          std::make_unique<net::TypedMessageData<net::Status>>(presence));

    // The data set's second friend, online, under the service's node of its id.
    const std::string peer = "-" + std::to_string(LocalService::kDemoUid + 2) + "@" + domain;
    Buddy* buddy = client.AddFriend(peer, "王小明");
    client.SetOnline(buddy, "pc");
    ChatWindowViews views;
    {
      ChatSession session(client, views);
      views.Attach(&session);
      session.ConnectPump(pump);
      Conversation* conversation = session.OpenChatWith(*buddy);
      ASSERT_NE(conversation, nullptr);
      auto* window = dynamic_cast<ChatWindow*>(conversation->window.get());
      ASSERT_NE(window, nullptr);
      QTest::keyClicks(&window->input(), QStringLiteral("Lunch at noon?"));
      QTest::keyClick(&window->input(), Qt::Key_Return, Qt::ControlModifier);
      EXPECT_TRUE(window->input().IsEmpty()) << "sent";

      const auto shown = [&] {
        QTextDocument& doc = *window->history().document();
        return ui::WideToUtf8(HistoryEdit::ToPlainText(doc, 0, doc.characterCount()));
      };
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
  }
  net::SSLAdapter::SetExtraCaFile({});
  jwbase::SetServiceSettings(saved);
  SetXmppServiceSettings(saved_names);
}

}  // namespace
}  // namespace jwtalk
