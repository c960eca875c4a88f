// The REST client against the local service, end to end: the session key that the chat
// connection reads signs a "status.set" that the service accepts; the OAuth log-in exchanges
// the password for a token and the token for a key that the service accepts too; neither the
// key nor the token nor the secret reaches the service's request log.

#include "base/jwapi/rest_client.h"
#include "base/jwapi/status_set.h"
#include "graph_test_support.h"
#include "local_service_web.h"
#include "net/ssl_adapter.h"
#include "net/xml_element.h"
#include "net/xmpp_client.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kerv {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

class RestOnLocalService : public ::testing::Test, public sigslot::has_slots<> {
 public:
  void OnSessionKey(const std::string& key) { keys_.push_back(key); }

 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    service_ = new LocalService(dir_->path() / "service",
                                {.half = LocalService::Half::kBoth, .peers = false});
    started_ = service_->Start();
  }
  static void TearDownTestSuite() {
    delete service_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "the local service did not start:\n" << service_->ReadOutput();
    EnsureQtApp();
    // Taken before the service settings change: the first read makes the names from them.
    saved_names_ = jwtalk::XmppServiceSettings{jwtalk::ServiceNamespacePrefix(),
                                               jwtalk::GroupChatDomain()};
    settings_ = std::make_unique<ScopedLocalServiceSettings>(*service_);
    jwtalk::SetXmppServiceSettings(jwtalk::XmppServiceSettings());
    net::SSLAdapter::SetExtraCaFile(service_->ca_cert().string());

    rest_ = std::make_unique<jwapi::RestClient>();
    rest_->ApplyServiceSettings(jwbase::GetServiceSettings());
    // The service serves the whole suite; each test counts only its own requests.
    WebRequestLog(*service_).Clear();
  }
  void TearDown() override {
    pump_.reset();
    rest_.reset();
    net::SSLAdapter::SetExtraCaFile({});
    jwtalk::SetXmppServiceSettings(saved_names_);
    settings_.reset();
  }

  // A signed "status.set" of `text`, a forward when the ids are not 0, off the UI thread: the
  // status value the service answered, or -1 without a reply or for a REST error.
  int32_t SetStatus(const std::string& text, int64_t forward_id = 0, int64_t forward_owner = 0) {
    return OffUiThread([&] {
      jwapi::StatusResponse out;
      const int result = rest_->SetStatus(out, text, forward_id, forward_owner);
      return result == 0 && out.code == 0 ? out.value : -1;
    });
  }
  // The service stored the status for the demo account (its Graph view of the statuses).
  bool StatusStored(const std::string& text) const {
    const std::string token = DemoAccessToken(*service_);
    const std::string reply = OffUiThread([&] {
      return jwbase::GetUrlText(service_->web_url() + std::to_string(LocalService::kDemoUid) +
                                "/statuses?access_token=" + token);
    });
    return reply.find(text) != std::string::npos;
  }
  void ExpectNoSecretInTheLog(const std::vector<std::string>& secrets) const {
    const std::string log = WebRequestLog(*service_).Text();
    for (const std::string& secret : secrets) {
      EXPECT_FALSE(secret.empty());
      EXPECT_EQ(log.find(secret), std::string::npos) << "a secret in the request log";
    }
  }

  static testing_support::TempDir* dir_;
  static LocalService* service_;
  static bool started_;
  std::unique_ptr<ScopedLocalServiceSettings> settings_;
  jwtalk::XmppServiceSettings saved_names_;
  std::unique_ptr<jwapi::RestClient> rest_;
  std::unique_ptr<jwtalk::TalkPump> pump_;
  std::vector<std::string> keys_;
};

testing_support::TempDir* RestOnLocalService::dir_ = nullptr;
LocalService* RestOnLocalService::service_ = nullptr;
bool RestOnLocalService::started_ = false;

TEST_F(RestOnLocalService, TheChatConnectionsSessionKeySignsAStatusTheServiceAccepts) {
  // Without a key the (ticket) log-in is refused, and the call is not sent.
  EXPECT_EQ(SetStatus("before any key"), -1);
  const std::vector<Json::Value> before = WebRequestLog(*service_).Requests("/restserver.do");
  ASSERT_EQ(before.size(), 1U);
  EXPECT_EQ(before[0]["form"]["method"].asString(), "auth.validateTicket");

  pump_ = std::make_unique<jwtalk::TalkPump>([](const std::string& host) {
    return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
  });
  pump_->SignalSessionKey.connect(static_cast<RestOnLocalService*>(this),
                                  &RestOnLocalService::OnSessionKey);
  net::XmppClientSettings login;
  login.set_user(LocalService::kDemoNode);
  login.set_pass(net::CryptString(LocalService::kDemoPassword));
  login.set_host(service_->Setting("chat_domain"));
  login.set_resource("pc");
  login.set_server(net::SocketAddress("127.0.0.1", service_->xmpp_plain_port()));
  pump_->Login(login);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !keys_.empty(); }, 20s));

  rest_->SetSessionKey(jwbase::SecretString(keys_[0]));
  EXPECT_EQ(SetStatus("Signed with the chat key"), 1);
  EXPECT_TRUE(StatusStored("Signed with the chat key"));

  const std::vector<Json::Value> calls = WebRequestLog(*service_).Requests("/restserver.do");
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[1]["form"]["method"].asString(), "status.set");
  EXPECT_EQ(calls[1]["form"]["session_key"].asString(), "***") << "the key went with the call";
  ExpectNoSecretInTheLog({keys_[0], service_->Setting("rest_secret")});

  // A forward: the service keeps the forwarded status and its author as the story's object.
  EXPECT_EQ(SetStatus("Forwarded with a word", 9000000001LL, 77), 1);
  const std::string token = DemoAccessToken(*service_);
  const std::string wall = OffUiThread([&] {
    return jwbase::GetUrlText(service_->web_url() + std::to_string(LocalService::kDemoUid) +
                              "/feed?access_token=" + token);
  });
  EXPECT_NE(wall.find(R"("object_id": "77_9000000001")"), std::string::npos) << wall;
}

TEST_F(RestOnLocalService, OAuthExchangesThePasswordForAKeyTheServiceAccepts) {
  rest_->SetUseOAuth(true);
  rest_->SetUserToken(std::to_string(LocalService::kDemoUid),
                      jwbase::SecretString(LocalService::kDemoPassword));
  const jwapi::RestClient::RestResult result = OffUiThread([&] { return rest_->LoginOAuth(); });
  ASSERT_EQ(result.code, 0) << result.message;
  EXPECT_EQ(rest_->uid(), LocalService::kDemoUid);
  EXPECT_EQ(WebRequestLog(*service_).Requests("/oauth/token").size(), 1U);
  EXPECT_EQ(WebRequestLog(*service_).Requests("/molvat_api/session_key").size(), 1U);
  EXPECT_EQ(SetStatus("Signed with the exchanged key"), 1);
  EXPECT_TRUE(StatusStored("Signed with the exchanged key"));
  ExpectNoSecretInTheLog({LocalService::kDemoPassword, service_->Setting("rest_secret")});

  // A wrong password: the service's refusal is code 4, and the call sends nothing.
  rest_->Reset();
  rest_->SetUseOAuth(true);
  rest_->SetUserToken(std::to_string(LocalService::kDemoUid), jwbase::SecretString("wrong"));
  const size_t calls = WebRequestLog(*service_).Requests("/restserver.do").size();
  EXPECT_EQ(SetStatus("never sent"), -1);
  EXPECT_EQ(WebRequestLog(*service_).Requests("/restserver.do").size(), calls);
}

// The element names of a record: its children in order.
std::vector<std::string> ChildNames(const net::XmlElement& record) {
  std::vector<std::string> names;
  for (const net::XmlElement* child = record.FirstElement(); child != nullptr;
       child = child->NextElement()) {
    names.push_back(child->Name().LocalPart());
  }
  return names;
}

TEST_F(RestOnLocalService, PhotosAndAlbumsComeInTheRepliesOwnNamesAndAnUnknownAlbumIsAnError) {
  rest_->SetUseOAuth(true);
  rest_->SetUserToken(std::to_string(LocalService::kDemoUid),
                      jwbase::SecretString(LocalService::kDemoPassword));
  ASSERT_EQ(OffUiThread([&] { return rest_->LoginOAuth(); }).code, 0);
  const auto call = [&](jwapi::RestParams params) {
    return OffUiThread([&] { return rest_->Call(params); });
  };

  // The first friend's album of forty, a page at a time.
  const std::string aid = "100001002";
  const auto photos = call({{"method", "photos.get"},
                            {"uid", "100001"},
                            {"aid", aid},
                            {"pids", ""},
                            {"page", "2"},
                            {"count", "30"}});
  ASSERT_NE(photos, nullptr);
  ASSERT_EQ(photos->Name().LocalPart(), "photos_get_response");
  const net::XmlElement* list = photos->FirstElement();
  ASSERT_NE(list, nullptr);
  std::vector<const net::XmlElement*> page;
  for (const net::XmlElement* photo = list->FirstElement(); photo != nullptr;
       photo = photo->NextElement()) {
    page.push_back(photo);
  }
  ASSERT_EQ(page.size(), 10U) << "photos 31 to 40";
  EXPECT_EQ(ChildNames(*page[0]),
            (std::vector<std::string>{"pid", "aid", "uid", "url_small", "url", "url_big", "caption",
                                      "time", "view_count", "comment_count"}));
  EXPECT_EQ(page[0]->FirstElement()->BodyText(), aid + "31");

  const auto albums = call({{"method", "photos.getAlbums"}, {"uid", "100001"}, {"aids", aid}});
  ASSERT_NE(albums, nullptr);
  const net::XmlElement* album = albums->FirstElement()->FirstElement();
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(ChildNames(*album),
            (std::vector<std::string>{"aid", "url", "uid", "name", "create_time", "update_time",
                                      "description", "location", "size", "visible", "comment_cout",
                                      "type"}));

  for (const jwapi::RestParams& unknown :
       {jwapi::RestParams{{"method", "photos.get"}, {"uid", "100001"}, {"aid", "7"}},
        jwapi::RestParams{{"method", "photos.getAlbums"}, {"aids", aid + ",7"}}}) {
    const auto reply = call(unknown);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->Name().LocalPart(), "error_response") << unknown.at("method");
  }
}

}  // namespace
}  // namespace kerv
