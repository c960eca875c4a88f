// The client against the local service's web half: ticketed redirects and share publishing.
#include "app/ticket_redirect.h"
#include "base/hex_digest.h"
#include "base/http_req.h"
#include "base/jwapi/rest_client.h"
#include "base/jwapi/share_publish.h"
#include "base/service_settings.h"
#include "offline_client.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

TEST(MakeTicketRedirect, WrapsTheTargetWithTheTicketPrefixTimeAndDigest) {
  struct Case {
    const char* target;
    const char* ticket;
    int32_t time;
    const char* expected;
  };
  const Case cases[] = {
      // Three or more "$": the ticket up to the third; blank and "&" of the target encoded.
      {"https://www.s/x y&z", "100$ab$1700$ff", 1700005,
       "https://g/redirects?i=1700005&t=100$ab$1700&m=59e28298cd0374376547c7c10ceb5ee7"
       "&u=https%3A//www.s/x+y%26z"},
      // No "$": the whole ticket; the fragment goes unencoded.
      {"https://p/a#frag&x", "nodollar", -5,
       "https://g/redirects?i=-5&t=nodollar&m=7f609f8de12dc3a2ad93cbd23714e403"
       "&u=https%3A//p/a#frag&x"},
      // A leading "$" is never a hit: the third search finds nothing, so the whole ticket.
      {"https://p/\xE4", "$a$b$c", 0,
       "https://g/redirects?i=0&t=$a$b$c&m=1acc18ce0f5bb3d21cd0aa7086f91aab&u=https%3A//p/%E4"},
      // One "$": the second search misses, the third starts over and finds it again.
      {"u", "a$b", 42, "https://g/redirects?i=42&t=a&m=fafe36df8602d85b06821db65b24b2d2&u=u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(MakeTicketRedirect(c.target, c.ticket, c.time, "https://g"), c.expected);
  }
}

// A ticket as the chat service issues it: its last field is the SHA-1 of the first three.
std::string ServiceTicket(const std::string& uid, int64_t clock) {
  const std::string nonce = "n0nce";
  const std::string time = std::to_string(clock);
  return uid + "$" + nonce + "$" + time + "$" +
         jwbase::HexDigest(jwbase::DigestKind::kSha1, uid + nonce + time);
}

int Fetch(const std::string& url, std::string& body) {
  jwbase::HttpReq request;
  request.SetUrl(url.c_str());
  request.follow_redirects = true;
  request.Perform();
  (void)request.ReadResponse();
  body = request.GetBody();
  return request.GetStatus();
}

TEST(ClientLinks, TheGadgetHostSendsAWrappedAddressOnToItsTarget) {
  testing_support::TempDir dir;
  testing_support::LocalService service(dir.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  const jwbase::ServiceSettings before = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = before;
  settings.ca_bundle = service.ca_cert().string();
  jwbase::SetServiceSettings(settings);

  const std::string gadget = service.Setting("gadget_host");
  ASSERT_FALSE(gadget.empty());
  const std::string target = gadget + "/notepad/notepad.html";
  const auto now = static_cast<int32_t>(std::time(nullptr));
  const std::string ticket = ServiceTicket("100000", now - 30);

  std::string body;
  EXPECT_EQ(Fetch(MakeTicketRedirect(target, ticket, now, gadget), body), 200);
  EXPECT_NE(body.find("id=\"notepad\""), std::string::npos) << body;

  // A digest over another ticket, or a time far from the service's clock, is refused.
  EXPECT_EQ(Fetch(MakeTicketRedirect(target, ticket + "0", now, gadget), body), 403);
  EXPECT_EQ(Fetch(MakeTicketRedirect(target, ticket, now - 3600, gadget), body), 403);
  jwbase::SetServiceSettings(before);
}

using ShareTest = OfflineClientTest;

// The diagnostic share goes through the client's pool and comes back on the UI thread.
TEST_F(ShareTest, RunShareTestPublishesThroughTheLocalService) {
  testing_support::LocalService service(dir_ / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  const jwbase::ServiceSettings before = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = before;
  settings.ca_bundle = service.ca_cert().string();
  jwbase::SetServiceSettings(settings);

  Client& client = MakeClient();
  jwapi::RestClient& rest = client.GetRestClient();
  rest.SetEndpoints(
      {service.Setting("rest_login"), service.Setting("rest_api"), service.Setting("graph_api")});
  rest.SetApiKey(jwbase::SecretString(service.Setting("rest_api_key")));
  rest.SetRestSecret(jwbase::SecretString(service.Setting("rest_secret")));
  rest.SetUserPassword(
      std::to_string(testing_support::LocalService::kDemoUid),
      jwbase::SecretString(jwbase::HexDigest(jwbase::DigestKind::kMd5,
                                             testing_support::LocalService::kDemoPassword)));

  bool done = false;
  int32_t result = -9;
  jwapi::SharePublishResponse response;
  const std::thread::id ui = std::this_thread::get_id();
  std::thread::id completed_on;
  client.RunShareTest([&](int32_t r, jwapi::SharePublishResponse reply) {
    result = r;
    response = std::move(reply);
    completed_on = std::this_thread::get_id();
    done = true;
  });
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return done; }, 30s));
  EXPECT_EQ(completed_on, ui);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(response.error_code, 0) << response.error_msg;
  EXPECT_EQ(response.share, 1);
  jwbase::SetServiceSettings(before);
}

}  // namespace
}  // namespace jwtalk
