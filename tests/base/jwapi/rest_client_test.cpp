/*
 * Drives RestClient against an HTTP server inside the test process and checks both what it sends
 * and what it makes of the replies. The fixture points the client at that server, gives it a
 * hand-driven clock and wraps the post function so that each post moves the clock. A test sets
 * credentials or a session key, serves canned replies, makes a call, then decodes the recorded
 * form and recomputes its signature. Counters reach their stores through posted calls, so tests
 * that read them drain those first and compare differences, not totals.
 */
#include "base/jwapi/rest_client.h"

#include "base/hex_digest.h"
#include "base/http_req.h"
#include "base/jwapi/media_records.h"
#include "base/jwapi/share_publish.h"
#include "base/jwapi/status_set.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "net/logging.h"
#include "net/xml_element.h"
#include "support/form_text.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace jwapi {
namespace {

using jwbase::SecretString;
using testing_support::HttpTestRequest;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using namespace std::chrono_literals;

constexpr char kApiKey[] = "0123456789abcdef0123456789abcdef";
constexpr char kSecret[] = "fedcba9876543210fedcba9876543210";
constexpr char kOk[] =
    "<status_set_response xmlns='http://api.example/1.0/'>1</status_set_response>";
// Served both to log-ins and to ordinary calls. Tests expect the 102 back as a result value, as
// part of a counter name or inside the returned tree.
constexpr char kError102[] =
    "<error_response xmlns='http://api.example/1.0/'><error_code>102</error_code>"
    "<error_msg>Session key invalid</error_msg></error_response>";

// The arguments go into the XML unescaped, so pass text without markup characters.
std::string LoginReplyText(const std::string& key, const std::string& uid) {
  return "<auth_login_response xmlns='http://api.example/1.0/'><session_key>" + key +
         "</session_key><uid>" + uid + "</uid></auth_login_response>";
}

// Qt keeps references to argc and argv for as long as the application object lives, so all of them
// are static. An application that already exists is used as it is, since a process may hold only
// one.
void EnsureApp() {
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "base_jwapi_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
}

// The form body as the service reads it.
RestParams Form(const std::string& body) {
  // Splitting comes before decoding, so an encoded "&" inside a value does not cut it in two:
  // "status=a+b&v=1.0" gives status "a b" and v "1.0". Names are taken undecoded, each pair must
  // hold a "=", and a repeated name keeps its last value.
  RestParams params;
  std::istringstream in(body);
  for (std::string pair; std::getline(in, pair, '&');) {
    const auto eq = pair.find('=');
    params[pair.substr(0, eq)] = testing_support::FormDecode(pair.substr(eq + 1));
  }
  return params;
}

// Whether "sig" is the digest of the other fields and the secret, as the service checks it.
bool SignedCorrectly(RestParams params) {
  // The parameters are a copy, so removing "sig" leaves the caller's form whole. The signed text
  // is made of decoded values with nothing between the pairs: method "m" and v "1.0" give
  // "method=mv=1.0", followed by the secret. The order is that of RestParams, so client and test
  // must walk the fields alike. A form without "sig" compares an empty text with a digest and
  // fails.
  const std::string sig = params["sig"];
  params.erase("sig");
  std::string base;
  for (const auto& [name, value] : params) {
    base += name + "=" + value;
  }
  return sig == jwbase::HexDigest(jwbase::DigestKind::kMd5, base + kSecret);
}

// Takes the counter's name without the "stat." prefix, the same short form that PostAdd is given
// in DrainUiCalls.
int64_t Stat(const std::string& id) {
  int64_t value = 0;
  (void)jwbase::StatConfig().GetInt64("stat." + id, value);
  return value;
}

// Unlike Stat, this adds no prefix, so a key such as "stat.rest-req" has to be given whole.
int64_t RestCount(const std::string& key) {
  int64_t value = 0;
  (void)jwbase::RestCounterConfig().GetInt64(key, value);
  return value;
}

// Lets the counters that the calls posted reach their stores.
// Posted calls run in order, so a marker posted last has run after them.
void DrainUiCalls() {
  // The marker's count outlives a drain, so the wait is for a value above the one read here, not
  // for 1.
  const int64_t drains = Stat("test-drain");
  jwbase::StatConfig().PostAdd("test-drain", 1);
  // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on.
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return Stat("test-drain") > drains; }, 5s));
}

// Holds a client wired to a local server, with an API key and secret but no user and no session
// key, so each test picks its own way of logging in. The client is declared last and therefore
// destroyed first, while the server and the clock values its callbacks read still exist.
class RestClientTest : public ::testing::Test {
 protected:
  RestClientTest() : client_([this] { return now_.load(); }) {
    EnsureApp();
    // In order: the log-in address, the REST address and the base that the OAuth paths are
    // appended to.
    client_.SetEndpoints({server_.Url("/CL.do"), server_.Url("/restserver.do"), server_.Url("")});
    client_.SetApiKey(SecretString(kApiKey));
    client_.SetRestSecret(SecretString(kSecret));
    // The clock jumps by the chosen delay before the real post, so a slow reply can be played
    // without waiting. A test that sets its own post function gives up both the clock step and the
    // server. The values are atomic because worker threads may post at the same time.
    client_.SetPostFunction([this](const std::string& url, const std::string& body) {
      now_ += reply_delay_ms_.load();
      return jwbase::PostForm(url, body);
    });
  }

  void ServeLogin(const std::string& text) { server_.Serve("/CL.do", {.body = text}); }
  // Keeps the server's order, which lets a test take the first entry as the first post and the
  // second as the re-post.
  [[nodiscard]] std::vector<HttpTestRequest> Requests(const std::string& path) const {
    std::vector<HttpTestRequest> found;
    for (const HttpTestRequest& request : server_.requests()) {
      if (request.path == path) {
        found.push_back(request);
      }
    }
    return found;
  }

  HttpTestServer server_;
  std::atomic<uint32_t> now_{100000};
  std::atomic<uint32_t> reply_delay_ms_{5};
  RestClient client_;
};

// With a user but no session key, the call has to log in first and then use the key from that
// reply.
TEST_F(RestClientTest, LogsInWithFourFieldsAndSignsTheCallWithTheNewKey) {
  client_.SetUserToken("alice", SecretString("pa ss"));
  ServeLogin(LoginReplyText("SK1", "77"));
  server_.Serve("/restserver.do", {.body = kOk});

  const auto reply = client_.Call({{"method", "status.set"}, {"status", "a b"}});
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->BodyText(), "1");
  EXPECT_EQ(client_.uid(), 77);

  const auto login = server_.LastRequest("/CL.do");
  ASSERT_TRUE(login.has_value());
  // The whole body is compared, so an extra field, another order or a plain password would fail.
  // The password travels as its MD5 digest.
  EXPECT_EQ(login->body, std::string("api_key=") + kApiKey +
                             "&password=" + jwbase::HexDigest(jwbase::DigestKind::kMd5, "pa ss") +
                             "&user=alice&v=1.0");
  EXPECT_EQ(login->Header("content-type"), "application/x-www-form-urlencoded");

  const auto call = server_.LastRequest("/restserver.do");
  ASSERT_TRUE(call.has_value());
  // Looks at the raw body because Form would hide how the space was encoded. The leading "&" is
  // right since other fields come before "status".
  EXPECT_NE(call->body.find("&status=a+b"), std::string::npos) << call->body;
  const RestParams form = Form(call->body);
  EXPECT_EQ(form.at("session_key"), "SK1");
  EXPECT_EQ(form.at("api_key"), kApiKey);
  EXPECT_EQ(form.at("v"), "1.0");
  EXPECT_EQ(form.at("status"), "a b");
  EXPECT_TRUE(SignedCorrectly(form));
}

// The client fills in only those standard fields that the caller left out. Here even the session
// key set on the client gives way to the caller's, and the signature has to cover the values
// really sent.
TEST_F(RestClientTest, KeepsTheCallersOwnValuesAndSignsThem) {
  client_.SetSessionKey(SecretString("SK"));
  server_.Serve("/restserver.do", {.body = kOk});
  ASSERT_NE(client_.Call({{"method", "m"},
                          {"v", "2.0"},
                          {"api_key", "mine"},
                          {"call_id", "42"},
                          {"session_key", "other"}}),
            nullptr);
  const RestParams form = Form(server_.LastRequest("/restserver.do")->body);
  EXPECT_EQ(form.at("v"), "2.0");
  EXPECT_EQ(form.at("api_key"), "mine");
  EXPECT_EQ(form.at("call_id"), "42");
  EXPECT_EQ(form.at("session_key"), "other");
  EXPECT_TRUE(SignedCorrectly(form));
}

// No case leaves a session key behind, so each following call tries to log in again. That makes
// five log-in requests for five cases, with no retry within a case, and the REST address is not
// touched.
TEST_F(RestClientTest, AFailedLogInReturnsNullAndSendsNothing) {
  struct Case {
    const char* name;
    HttpTestResponse login;
  };
  const Case cases[] = {
      {"status 500", {.status = 500, .body = "down"}},
      {"not XML", {.body = "<<<"}},
      {"REST error", {.body = kError102}},
      {"uid but no key", {.body = "<r><uid>5</uid></r>"}},
      {"nothing of interest", {.body = "<r><x>5</x></r>"}},
  };
  client_.SetUserToken("alice", SecretString("pw"));
  server_.Serve("/restserver.do", {.body = kOk});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Serve("/CL.do", c.login);
    EXPECT_EQ(client_.Call({{"method", "m"}}), nullptr);
    EXPECT_FALSE(client_.HasSessionKey());
  }
  EXPECT_EQ(server_.request_count("/CL.do"), 5);
  EXPECT_EQ(server_.request_count("/restserver.do"), 0);
}

// Walks through the result codes: 2 for an HTTP failure, with the status as value and the body as
// message; 4 for a REST error, with its own code and text; 3 for a reply that cannot be read, with
// the reply as message; and 0 for success.
TEST_F(RestClientTest, LogInResultsCarryTheirCodes) {
  client_.SetUserToken("alice", SecretString("pw"));
  server_.Serve("/CL.do", {.status = 403, .body = "no"});
  RestClient::RestResult result = client_.Login();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.value, 403);
  EXPECT_EQ(result.message, "no");

  ServeLogin(kError102);
  result = client_.Login();
  EXPECT_EQ(result.code, 4);
  EXPECT_EQ(result.value, 102);
  EXPECT_EQ(result.message, "Session key invalid");

  ServeLogin("plain text");
  result = client_.Login();
  EXPECT_EQ(result.code, 3);
  EXPECT_EQ(result.message, "plain text");

  // A uid beyond 32 bits reads as absent; the key is still taken.
  ServeLogin(LoginReplyText("SK9", "4294967296"));
  result = client_.Login();
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(client_.uid(), 0);
  EXPECT_TRUE(client_.HasSessionKey());
}

// The order of the set-up matters. With re-log-in on, SetUserToken clears the session key, so
// "OLD" has to be set after it; otherwise the call would start with a log-in instead of a post
// signed for the old key.
TEST_F(RestClientTest, ARestErrorLogsInOnceAndRePostsSignedWithTheNewKey) {
  client_.EnableRelogin();
  client_.SetUserToken("alice", SecretString("pw"));
  client_.SetSessionKey(SecretString("OLD"));
  ServeLogin(LoginReplyText("NEW", "77"));
  std::atomic<int> calls{0};
  server_.Handle("/restserver.do", [&](const HttpTestRequest&) {
    // The count goes up before it is compared, so the first post gets the error and later ones
    // succeed.
    return HttpTestResponse{.body = ++calls == 1 ? kError102 : kOk};
  });

  const auto reply = client_.Call({{"method", "status.set"}, {"status", "x"}});
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->BodyText(), "1");
  EXPECT_EQ(server_.request_count("/CL.do"), 1);
  const auto posts = Requests("/restserver.do");
  ASSERT_EQ(posts.size(), 2u);
  const RestParams first = Form(posts[0].body);
  const RestParams second = Form(posts[1].body);
  EXPECT_EQ(first.at("session_key"), "OLD");
  EXPECT_EQ(second.at("session_key"), "NEW");
  // The re-post is the same call: it keeps its call_id, while the session key changes and the
  // signature with it.
  EXPECT_EQ(second.at("call_id"), first.at("call_id"));
  EXPECT_TRUE(SignedCorrectly(first));
  EXPECT_TRUE(SignedCorrectly(second));
}

// Each post is refused here. The client stops after one log-in and two posts and hands back the
// second error tree, so a lasting error cannot make it loop.
TEST_F(RestClientTest, ARePostThatFailsAgainIsReturnedAfterOneLogInOnly) {
  client_.EnableRelogin();
  client_.SetUserToken("alice", SecretString("pw"));
  client_.SetSessionKey(SecretString("OLD"));
  ServeLogin(LoginReplyText("NEW", "77"));
  server_.Serve("/restserver.do", {.body = kError102});
  const auto reply = client_.Call({{"method", "m"}});
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->Name().LocalPart(), "error_response");
  EXPECT_EQ(server_.request_count("/CL.do"), 1);
  EXPECT_EQ(server_.request_count("/restserver.do"), 2);
}

TEST_F(RestClientTest, CountsRestErrorsAndTreatsANonNumericCodeAsNoError) {
  client_.EnableRelogin();
  client_.SetUserToken("alice", SecretString("pw"));
  client_.SetSessionKey(SecretString("SK"));
  // Counts posted by earlier calls may still be waiting. Draining before the starting values are
  // read keeps them out of the differences checked below.
  DrainUiCalls();
  const int64_t errors = Stat("100157");
  const int64_t code102 = Stat("100156_102");

  // The code "x" is no number, so the reply passes as an ordinary one: the tree is returned, with
  // no log-in, no second post and no error counted.
  server_.Serve("/restserver.do", {.body = "<r><error_code>x</error_code></r>"});
  ASSERT_NE(client_.Call({{"method", "m"}}), nullptr);
  EXPECT_EQ(server_.request_count("/CL.do"), 0);
  EXPECT_EQ(server_.request_count("/restserver.do"), 1);
  DrainUiCalls();
  EXPECT_EQ(Stat("100157"), errors);

  // This client has a clock and post function of its own, so the fixture's delay does not apply to
  // it.
  RestClient plain;  // re-log-in off: the error tree comes back as it is
  plain.SetEndpoints({server_.Url("/CL.do"), server_.Url("/restserver.do"), server_.Url("")});
  plain.SetSessionKey(SecretString("SK"));
  server_.Serve("/restserver.do", {.body = kError102});
  const auto reply = plain.Call({{"method", "m"}});
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->Name().LocalPart(), "error_response");
  DrainUiCalls();
  // One error moves two counters, the total and the one that carries the code 102 in its name.
  EXPECT_EQ(Stat("100157"), errors + 1);
  EXPECT_EQ(Stat("100156_102"), code102 + 1);
  EXPECT_EQ(server_.request_count("/CL.do"), 0);
}

// The limit is exclusive. Both replies add to "100154", but only the 2001 ms one adds to "100155";
// at exactly 2000 ms a reply is still in time. The fake clock supplies the delay, so the test
// itself does not wait.
TEST_F(RestClientTest, AReplyCountsAsSlowOnlyPastTwoSeconds) {
  client_.SetSessionKey(SecretString("SK"));
  server_.Serve("/restserver.do", {.body = kOk});
  for (const uint32_t delay : {2000u, 2001u}) {
    SCOPED_TRACE(delay);
    DrainUiCalls();
    const int64_t replies = Stat("100154");
    const int64_t slow = Stat("100155");
    reply_delay_ms_ = delay;
    ASSERT_NE(client_.Call({{"method", "m"}}), nullptr);
    DrainUiCalls();
    EXPECT_EQ(Stat("100154"), replies + 1);
    EXPECT_EQ(Stat("100155"), slow + (delay > 2000 ? 1 : 0));
  }
}

// A session key is set, so no log-in gets in the way and the null can only come from the reply:
// first an empty one, then text that does not parse as XML.
TEST_F(RestClientTest, NullForAnEmptyOrUnreadableReply) {
  client_.SetSessionKey(SecretString("SK"));
  client_.SetPostFunction([](const std::string&, const std::string&) { return std::string(); });
  EXPECT_EQ(client_.Call({{"method", "m"}}), nullptr);
  client_.SetPostFunction(
      [](const std::string&, const std::string&) { return std::string("<unclosed>"); });
  EXPECT_EQ(client_.Call({{"method", "m"}}), nullptr);
}

// Without a user, Login validates a ticket at the REST address. Such a request is signed but
// carries no session key, and a refusal still has code 0, with the error in value and message.
// Callers must therefore look at HasSessionKey, not at the code, to know whether they are logged
// in.
TEST_F(RestClientTest, TicketLogInValidatesWithoutASessionKey) {
  DrainUiCalls();
  const int64_t sent = RestCount("stat.rest-req");
  const int64_t errors = RestCount("restreq-err");
  server_.Serve("/restserver.do", {.body = kError102});
  RestClient::RestResult result = client_.Login();  // no user: the ticket log-in
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.value, 102);
  EXPECT_EQ(result.message, "Session key invalid");
  const RestParams form = Form(server_.LastRequest("/restserver.do")->body);
  EXPECT_EQ(form.at("method"), "auth.validateTicket");
  EXPECT_EQ(form.at("uid"), "0");
  EXPECT_EQ(form.count("session_key"), 0u);
  EXPECT_TRUE(SignedCorrectly(form));

  server_.Serve("/restserver.do", {.body = "<r><session_key>TK</session_key></r>"});
  EXPECT_EQ(client_.LoginByTicket().code, 0);
  EXPECT_TRUE(client_.HasSessionKey());

  // A refused ticket is code 0, but a call it stood in front of sends nothing.
  client_.Reset();
  server_.Serve("/restserver.do", {.body = kError102});
  // Taken before the call, so that the growth by one shows that only the validation went out and
  // "status.set" did not.
  const int validations = server_.request_count("/restserver.do");
  EXPECT_EQ(client_.Call({{"method", "status.set"}}), nullptr);
  EXPECT_EQ(server_.request_count("/restserver.do"), validations + 1) << "the validation only";
  EXPECT_EQ(Form(server_.LastRequest("/restserver.do")->body).at("method"), "auth.validateTicket");

  client_.SetPostFunction([](const std::string&, const std::string&) { return std::string(); });
  EXPECT_EQ(client_.LoginByTicket().code, 1);
  DrainUiCalls();
  // The four requests are the refused log-in, the accepted ticket, the validation before the call
  // and the one with the empty reply.
  EXPECT_EQ(RestCount("stat.rest-req"), sent + 4);
  EXPECT_EQ(RestCount("restreq-err"), errors + 2);
}

// With re-log-in off, new credentials leave the current key in use. With it on, they drop the key,
// so the next call logs in as the new user. That is why the key has to be set again before Reset
// can be seen to clear it.
TEST_F(RestClientTest, CredentialSettersClearTheKeyOnlyWithReLogInOn) {
  client_.SetSessionKey(SecretString("SK"));
  client_.SetUserToken("alice", SecretString("pw"));
  EXPECT_TRUE(client_.HasSessionKey());
  client_.EnableRelogin();
  client_.SetUserPassword("alice", SecretString("digest"));
  EXPECT_FALSE(client_.HasSessionKey());
  client_.SetSessionKey(SecretString("SK"));
  client_.Reset();
  EXPECT_FALSE(client_.HasSessionKey());
}

// Two steps: the password grant yields an access token, which is then traded for a session key and
// user id at the second address.
TEST_F(RestClientTest, OAuthExchangesTheTokenForASessionKey) {
  client_.SetUserToken("alice", SecretString("p&w"));
  server_.Serve("/oauth/token", {.body = R"({"access_token":"a b|c","expires":60})"});
  server_.Serve("/molvat_api/session_key",
                {.body = R"({"molvat_token":{"session_key":"OK1"},"user":{"id":4242}})"});
  const RestClient::RestResult result = client_.LoginOAuth();
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(client_.HasSessionKey());
  EXPECT_EQ(client_.uid(), 4242);

  const RestParams grant = Form(server_.LastRequest("/oauth/token")->body);
  // Compares the complete form, so a missing or additional field fails. Unlike the other log-in,
  // this one sends the password itself and no digest or signature.
  EXPECT_EQ(grant, (RestParams{{"client_id", kApiKey},
                               {"client_secret", kSecret},
                               {"grant_type", "password"},
                               {"password", "p&w"},
                               {"username", "alice"}}));
  // The target is read as it was sent. In the query a space becomes %20, not "+", and the hex
  // digits are lower case, as in %7c for "|".
  EXPECT_EQ(server_.LastRequest("/molvat_api/session_key")->target,
            "/molvat_api/session_key?oauth_token=a%20b%7cc");
}

// Turning OAuth on makes Call use the same log-in, so each failure is met twice: once as a code
// from LoginOAuth and once as a null from Call.
TEST_F(RestClientTest, OAuthFailuresAreCodesAndTheCallSendsNothing) {
  struct Case {
    const char* name;
    HttpTestResponse token;
    int code;
    std::string message;
  };
  // A 401 gives a fixed message whatever its body says, while another bad status passes the body
  // on. A readable refusal is code 4; a reply that cannot be used is code 3.
  const Case cases[] = {
      {"refused", {.status = 401, .body = "{}"}, 4, "用户名或密码不正确"},
      {"server fault", {.status = 502, .body = "bad gateway"}, 2, "bad gateway"},
      {"error member", {.body = R"({"error":"invalid_grant"})"}, 4, "invalid_grant"},
      {"not JSON", {.body = "<html>"}, 3, "unreadable token reply"},
      {"no token", {.body = R"({"expires":60})"}, 3, "token reply without a token"},
  };
  client_.SetUseOAuth(true);
  client_.SetUserToken("alice", SecretString("pw"));
  server_.Serve("/restserver.do", {.body = kOk});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Serve("/oauth/token", c.token);
    const RestClient::RestResult result = client_.LoginOAuth();
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(client_.Call({{"method", "m"}}), nullptr);
  }
  // Now the token is good and the second step fails: its reply has no session key, which counts as
  // unreadable, and no key is kept.
  server_.Serve("/oauth/token", {.body = R"({"access_token":"T"})"});
  server_.Serve("/molvat_api/session_key", {.body = R"({"molvat_token":{}})"});
  EXPECT_EQ(client_.LoginOAuth().code, 3);
  EXPECT_EQ(server_.request_count("/restserver.do"), 0);
  EXPECT_FALSE(client_.HasSessionKey());
}

// HttpPost reports a transport failure by throwing the result record, whereas the log-in methods
// return it. The value is the curl code and the message its text.
TEST_F(RestClientTest, TransportFailuresCarryTheCurlCodeAndText) {
  // A server that is started and then destroyed yields an address where a connection is refused.
  // The address has to be taken before the reset.
  auto closed = std::make_unique<HttpTestServer>();
  const std::string url = closed->Url("/CL.do");
  closed.reset();  // nothing listens there any more
  try {
    (void)client_.HttpPost(url, "x=1");
    FAIL() << "no exception";
  } catch (const RestClient::RestResult& result) {
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.value, 0);
    EXPECT_EQ(result.message, TransportErrorText(result.value));
    EXPECT_FALSE(result.message.empty());
  }
  // Zero, which means no error, and a number unknown to curl both give an empty text.
  EXPECT_EQ(TransportErrorText(0), "");
  EXPECT_EQ(TransportErrorText(99999), "");
}

// Provokes the log lines most likely to carry private values: error replies that repeat the
// request, at the lowest severity limit. With re-log-in on, the first post echoes SessKey1, the
// log-in brings SessKey2 and the re-post echoes that one too.
TEST_F(RestClientTest, TheLogHoldsNoKeyTokenPasswordOrSecret) {
  testing_support::TempDir dir;
  const auto log_path = dir / "client.log";
  ASSERT_TRUE(net::Log::OpenFile(log_path));
  net::Log::SetMinSeverity(net::LogSeverity::kVerbose);

  client_.EnableRelogin();
  client_.SetUserToken("alice", SecretString("Pw0rd"));
  client_.SetSessionKey(SecretString("SessKey1"));
  ServeLogin(LoginReplyText("SessKey2", "77"));
  // The service echoes what it got into its error replies.
  server_.Handle("/restserver.do", [](const HttpTestRequest& request) {
    std::string reply = "<error_response><error_code>102</error_code><error_msg>";
    // The form body contains "&", which would make the reply invalid XML and keep the client from
    // reading it as a REST error.
    net::AppendXmlEscaped(request.body, /*in_attribute=*/false, &reply);
    return HttpTestResponse{.body = reply + "</error_msg></error_response>"};
  });
  (void)client_.Call({{"method", "m"}});
  server_.Handle("/oauth/token", [](const HttpTestRequest& request) {
    return HttpTestResponse{.status = 500, .body = request.body};
  });
  (void)client_.LoginOAuth();

  net::Log::SetMinSeverity(net::LogSeverity::kInfo);
  // Closed before it is read, so that what was logged is in the file.
  net::Log::CloseFile();
  std::ifstream in(log_path);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // These two lines must be present, or an empty log would pass the search below. The 8 is the
  // length of "SessKey1".
  EXPECT_NE(log.find("restclient request err:"), std::string::npos);
  EXPECT_NE(log.find("Set Sessionkey! size: 8"), std::string::npos);
  for (const std::string& secret :
       {std::string("Pw0rd"), std::string("SessKey1"), std::string("SessKey2"),
        std::string(kSecret), std::string(kApiKey),
        jwbase::HexDigest(jwbase::DigestKind::kMd5, "Pw0rd")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  }
}

// Four threads share one client that has no key at first. A worker may log in or find the key set
// below; both are "SK", so each order of events ends in four answers. The number of log-ins
// depends on timing and is not checked.
TEST_F(RestClientTest, CallsFromSeveralWorkersAtOnce) {
  client_.SetUserToken("alice", SecretString("pw"));
  ServeLogin(LoginReplyText("SK", "7"));
  server_.Serve("/restserver.do", {.body = kOk});
  std::atomic<int> answered{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      if (client_.Call({{"method", "m"}}) != nullptr) {
        ++answered;
      }
    });
  }
  client_.SetSessionKey(SecretString("SK"));  // the UI thread meanwhile
  // Joining comes before the count is read, and before the locals that the workers hold by
  // reference go away.
  for (std::thread& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(answered.load(), 4);
}

// SharePublish returns 0 when it could read either an error or a share, and -2 when it found
// neither. The record starts with share 7, so a 7 afterwards shows that the field was not written.
TEST_F(RestClientTest, SharePublishReadsTheReplyIntoTheRecord) {
  constexpr char kNs[] = " xmlns='http://api.example/1.0/'";
  struct Case {
    std::string reply;
    int result;
    int32_t error_code;
    std::string error_msg;
    int32_t share;  // 7: left as it was
  };
  // The number must fill the element completely: a leading space, a trailing letter or no text at
  // all is refused. So is 2147483648, one more than a signed 32-bit value can hold. The element
  // itself may sit at any depth and in any namespace.
  const Case cases[] = {
      {std::string("<error_response") + kNs +
           "><error_code>100</error_code><error_msg>url is required</error_msg></error_response>",
       0, 100, "url is required", 7},
      {std::string("<share_publish_response") + kNs + "><share>1</share></share_publish_response>",
       0, 0, "", 1},
      // Deeper, and in a namespace of its own.
      {std::string("<r") + kNs + "><a><s:share xmlns:s='urn:other'>3</s:share></a></r>", 0, 0, "",
       3},
      {"<r><share> 1</share></r>", -2, 0, "", 7},
      {"<r><share>1x</share></r>", -2, 0, "", 7},
      {"<r><share></share></r>", -2, 0, "", 7},
      {"<r><share>2147483648</share></r>", -2, 0, "", 7},
      {"<r><other>1</other></r>", -2, 0, "", 7},
  };
  client_.SetSessionKey(SecretString("SK"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server_.Serve("/restserver.do", {.body = c.reply});
    SharePublishResponse out;
    out.share = 7;
    EXPECT_EQ(client_.SharePublish(out, 2, 1, 2, "", "c"), c.result);
    EXPECT_EQ(out.error_code, c.error_code);
    EXPECT_EQ(out.error_msg, c.error_msg);
    EXPECT_EQ(out.share, c.share);
  }
}

// Both ids lie outside the signed 32-bit range, which ends at 2147483647, so a narrowing anywhere
// on the way would change the text. The empty url is still sent as a field.
TEST_F(RestClientTest, SharePublishSendsItsParametersAndOwnerIdsPastThirtyOneBits) {
  client_.SetSessionKey(SecretString("SK"));
  server_.Serve("/restserver.do", {.body = "<r><share>1</share></r>"});
  SharePublishResponse out;
  ASSERT_EQ(client_.SharePublish(out, -3, -9000000000LL, 3000000000LL, "", "héllo & more"), 0);
  const RestParams form = Form(server_.LastRequest("/restserver.do")->body);
  EXPECT_EQ(form.at("method"), "share.publish");
  EXPECT_EQ(form.at("type"), "-3");
  EXPECT_EQ(form.at("id"), "-9000000000");
  EXPECT_EQ(form.at("uid"), "3000000000");
  EXPECT_EQ(form.at("url"), "");
  EXPECT_EQ(form.at("comment"), "héllo & more");
  EXPECT_TRUE(SignedCorrectly(form));
}

// Without a reply the result is -1, different from the -2 for a reply without a usable value. The
// preset fields show that nothing is reset beforehand.
TEST_F(RestClientTest, SharePublishWithoutAReplyLeavesTheRecordAsItWas) {
  client_.SetSessionKey(SecretString("SK"));
  client_.SetPostFunction([](const std::string&, const std::string&) { return std::string(); });
  SharePublishResponse out;
  out.error_code = 5;
  out.error_msg = "before";
  out.share = 7;
  EXPECT_EQ(client_.SharePublish(out, 2, 1, 2, "", "c"), -1);
  EXPECT_EQ(out.error_code, 5);
  EXPECT_EQ(out.error_msg, "before");
  EXPECT_EQ(out.share, 7);
}

// Zero means "no forward", and each field is decided separately, so one can be sent without the
// other.
TEST_F(RestClientTest, SetStatusSendsTheForwardFieldsOnlyWhenTheyAreNotZero) {
  struct Case {
    int64_t forward_id;
    int64_t forward_owner;
    const char* id_text;  // kNotSent: not sent
    const char* owner_text;
  };
  constexpr const char* kNotSent = "(not sent)";
  const Case cases[] = {
      {0, 0, kNotSent, kNotSent},
      {42, 0, "42", kNotSent},
      {0, 7, kNotSent, "7"},
      {-9000000000LL, 3000000000LL, "-9000000000", "3000000000"},
  };
  client_.SetSessionKey(SecretString("SK"));
  server_.Serve("/restserver.do", {.body = "<r><response><status_set_response>1"
                                           "</status_set_response></response></r>"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forward_id);
    StatusResponse out;
    // The text has "&", "+" and "%" in it. If they went out unencoded, the form would split at "&"
    // and the "+" would decode to a space.
    ASSERT_EQ(client_.SetStatus(out, "héllo & more +50%", c.forward_id, c.forward_owner), 0);
    const RestParams form = Form(server_.LastRequest("/restserver.do")->body);
    EXPECT_EQ(form.at("method"), "status.set");
    EXPECT_EQ(form.at("status"), "héllo & more +50%");  // exactly as given
    // Maps an absent field to the marker text, so one comparison covers both presence and value.
    const auto sent = [&form, kNotSent](const char* name) {
      const auto found = form.find(name);
      return found == form.end() ? std::string(kNotSent) : found->second;
    };
    EXPECT_EQ(sent("forward_id"), c.id_text);
    EXPECT_EQ(sent("forward_owner"), c.owner_text);
    EXPECT_TRUE(SignedCorrectly(form));
  }
}

TEST_F(RestClientTest, SetStatusReadsTheErrorAtTheRootAndTheValueUnderAResponse) {
  struct Case {
    std::string reply;
    int result;
    int32_t code;
    std::string message;
    int32_t value;  // 9: left as it was
  };
  // The error is looked for first and also makes the result 0, with the value left alone.
  // Otherwise the value must be a complete number beneath an element named exactly "response"; in
  // all other cases the result is -2.
  const Case cases[] = {
      {"<error_response><error_code>190</error_code><error_msg>Invalid token</error_msg>"
       "</error_response>",
       0, 190, "Invalid token", 9},
      // A code that is no number is not read, and no "response" follows.
      {"<error_response><error_code>x1</error_code></error_response>", -2, 0, "", 9},
      // Only descendants are searched: the root's own name does not count.
      {"<status_set_response>1</status_set_response>", -2, 0, "", 9},
      {"<status_set_response_root><response><status_set_response>1</status_set_response>"
       "</response></status_set_response_root>",
       0, 0, "", 1},
      // "error_response" is no "response"; its value is never looked for there.
      {"<r><error_response><status_set_response>1</status_set_response></error_response></r>", -2,
       0, "", 9},
      {"<r><response><status_set_response>1x</status_set_response></response></r>", -2, 0, "", 9},
  };
  client_.SetSessionKey(SecretString("SK"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server_.Serve("/restserver.do", {.body = c.reply});
    StatusResponse out;
    out.value = 9;
    EXPECT_EQ(client_.SetStatus(out, "s", 0, 0), c.result);
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.value, c.value);
  }
  // No reply at all: -1, the record untouched.
  client_.SetPostFunction([](const std::string&, const std::string&) { return std::string(); });
  StatusResponse untouched;
  untouched.value = 9;
  EXPECT_EQ(client_.SetStatus(untouched, "s", 1, 2), -1);
  EXPECT_EQ(untouched.value, 9);
}

// A session key and a user are set, so the missing addresses are the one thing that can stop the
// calls. Each method answers in its usual failure form: -1, null or code 1.
TEST_F(RestClientTest, WithoutConfiguredAddressesNothingIsSent) {
  client_.SetEndpoints({});
  client_.SetSessionKey(SecretString("SK"));
  client_.SetUserToken("alice", SecretString("pw"));
  StatusResponse out;
  EXPECT_EQ(client_.SetStatus(out, "s", 0, 0), -1);
  EXPECT_EQ(client_.Call({{"method", "m"}}), nullptr);
  EXPECT_EQ(client_.Login().code, 1);
  client_.SetUseOAuth(true);
  EXPECT_EQ(client_.LoginOAuth().code, 1);
  EXPECT_TRUE(server_.requests().empty());

  // The settings record gives them, the graph address without its last "/".
  jwbase::ServiceSettings settings;
  settings.rest_login = server_.Url("/CL.do");
  settings.rest_api = server_.Url("/restserver.do");
  settings.graph_api = server_.Url("/g/");
  settings.rest_api_key = kApiKey;
  settings.rest_secret = SecretString(kSecret);
  client_.ApplyServiceSettings(settings);
  server_.Serve("/restserver.do", {.body = kOk});
  EXPECT_NE(client_.Call({{"method", "m"}}), nullptr);
  const RestParams form = Form(server_.LastRequest("/restserver.do")->body);
  EXPECT_EQ(form.at("api_key"), kApiKey);
  EXPECT_EQ(form.at("v"), "1.0");
  EXPECT_TRUE(SignedCorrectly(form));
  // The refusal shows that the path was joined properly: code 4 comes from this reply's "error"
  // member, while a wrong path such as "/g//oauth/token" would not have reached it.
  server_.Serve("/g/oauth/token", {.body = R"({"error":"refused"})"});
  EXPECT_EQ(client_.LoginOAuth().code, 4);
  EXPECT_TRUE(server_.LastRequest("/g/oauth/token").has_value());
}

// Page 1 and count 100 are the defaults and are left out of the form; other values are sent. The
// ids are above 4294967295, so they would not survive a 32-bit type.
TEST_F(RestClientTest, MediaCallsSendTheirParametersWithUserIdsWhole) {
  struct Case {
    int page;
    int count;
    const char* page_text;  // kNotSent: not sent
    const char* count_text;
  };
  constexpr const char* kNotSent = "(not sent)";
  const Case cases[] = {
      {1, 100, kNotSent, kNotSent}, {2, 100, "2", kNotSent}, {1, 20, kNotSent, "20"}};
  client_.SetSessionKey(SecretString("SK"));
  server_.Serve("/restserver.do", {.body = "<photos_get_response/>"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::vector<jwbase::PhotoStruct> photos;
    ASSERT_EQ(client_.GetPhotos(photos, 5000000000LL, 6000000000LL, "1,2", c.page, c.count), 0);
    EXPECT_TRUE(photos.empty());
    const RestParams form = Form(server_.LastRequest("/restserver.do")->body);
    EXPECT_EQ(form.at("method"), "photos.get");
    EXPECT_EQ(form.at("uid"), "5000000000");
    EXPECT_EQ(form.at("aid"), "6000000000");
    EXPECT_EQ(form.at("pids"), "1,2");
    EXPECT_EQ(form.contains("page") ? form.at("page") : kNotSent, std::string(c.page_text));
    EXPECT_EQ(form.contains("count") ? form.at("count") : kNotSent, std::string(c.count_text));
    EXPECT_TRUE(SignedCorrectly(form));
  }

  std::vector<AlbumInfo> albums;
  ASSERT_EQ(client_.GetAlbums(albums, 5000000000LL, "7"), 0);
  RestParams form = Form(server_.LastRequest("/restserver.do")->body);
  EXPECT_EQ(form.at("method"), "photos.getAlbums");
  EXPECT_EQ(form.at("uid"), "5000000000");
  EXPECT_EQ(form.at("aids"), "7");

  BlogStruct blog;
  // The server still gives the empty photo reply. For the two list calls that is a success with no
  // records, but a single note that is not there is an error.
  EXPECT_EQ(client_.GetBlog(blog, 9000000000LL, 5000000000LL), -2);  // no "blog" in the reply
  form = Form(server_.LastRequest("/restserver.do")->body);
  EXPECT_EQ(form.at("method"), "blog.get");
  EXPECT_EQ(form.at("id"), "9000000000");
  EXPECT_EQ(form.at("uid"), "5000000000");

  // With no reply at all, the three methods agree on -1.
  client_.SetPostFunction([](const std::string&, const std::string&) { return std::string(); });
  std::vector<jwbase::PhotoStruct> photos;
  EXPECT_EQ(client_.GetPhotos(photos, 1, 1, "", 1, 100), -1);
  EXPECT_EQ(client_.GetAlbums(albums, 1, ""), -1);
  EXPECT_EQ(client_.GetBlog(blog, 1, 1), -1);
}

// Only "photo" elements become records, and only when something in them could be read: of the four
// children here, two count. Text fields are unescaped, and a count that is no number keeps its
// starting 0.
TEST_F(RestClientTest, PhotoAndAlbumRepliesGiveOneRecordForEachElement) {
  client_.SetSessionKey(SecretString("SK"));
  server_.Serve("/restserver.do",
                {.body = "<photos_get_response xmlns='http://api.example/1.0/' list='true'>"
                         "<photo><pid>11</pid><aid>7</aid><uid>3</uid><url_small>s</url_small>"
                         "<url>m</url><url_big>b</url_big><caption>c &amp; d</caption>"
                         "<time>t</time><view_count>x5</view_count>"
                         "<comment_count>4</comment_count></photo>"
                         "<other><pid>99</pid></other>"
                         "<photo><pid>12</pid></photo><photo/></photos_get_response>"});
  std::vector<jwbase::PhotoStruct> photos;
  ASSERT_EQ(client_.GetPhotos(photos, 3, 7, "", 1, 100), 0);
  ASSERT_EQ(photos.size(), 2u);  // the empty one read nothing
  EXPECT_EQ(photos[0].error, 0);
  EXPECT_EQ(photos[0].pid, "11");
  EXPECT_EQ(photos[0].aid, "7");
  EXPECT_EQ(photos[0].uid, 3);
  EXPECT_EQ(photos[0].src_small, "s");
  EXPECT_EQ(photos[0].src, "m");
  EXPECT_EQ(photos[0].src_big, "b");
  EXPECT_EQ(photos[0].caption, "c & d");
  EXPECT_EQ(photos[0].time, "t");
  EXPECT_EQ(photos[0].view_count, 0);  // not a number: left as it was
  EXPECT_EQ(photos[0].comment_count, 4);
  EXPECT_EQ(photos[1].pid, "12");

  server_.Serve("/restserver.do",
                {.body = "<error_response><error_code>3</error_code>"
                         "<error_msg>Unknown method</error_msg></error_response>"});
  // Emptied so that the size below counts the second reply alone.
  photos.clear();
  // A REST error is not a failed call. It arrives as a single record whose error fields are
  // filled, so callers have to check the first record before using the list.
  ASSERT_EQ(client_.GetPhotos(photos, 3, 7, "", 1, 100), 0);
  ASSERT_EQ(photos.size(), 1u);
  EXPECT_EQ(photos[0].error, 3);
  EXPECT_EQ(photos[0].error_msg, "Unknown method");

  // The comment count is read from an element spelt "comment_cout", and the code has to look for
  // exactly that name. The second album has only an id, so its other fields keep their defaults.
  server_.Serve("/restserver.do",
                {.body = "<photos_getAlbums_response><album><aid>7</aid><url>cover</url>"
                         "<uid>5000000000</uid><name>n</name><create_time>c</create_time>"
                         "<update_time>u</update_time><description>d</description>"
                         "<location>l</location><size>12</size><visible>1</visible>"
                         "<comment_cout>2</comment_cout><type>0</type></album>"
                         "<album><aid>8</aid></album></photos_getAlbums_response>"});
  std::vector<AlbumInfo> albums;
  ASSERT_EQ(client_.GetAlbums(albums, 3, ""), 0);
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_EQ(albums[0].aid, 7);
  EXPECT_EQ(albums[0].url, "cover");
  EXPECT_EQ(albums[0].uid, 5000000000LL);
  EXPECT_EQ(albums[0].name, "n");
  EXPECT_EQ(albums[0].create_time, "c");
  EXPECT_EQ(albums[0].update_time, "u");
  EXPECT_EQ(albums[0].description, "d");
  EXPECT_EQ(albums[0].location, "l");
  EXPECT_EQ(albums[0].size, 12);
  EXPECT_EQ(albums[0].visible, 1);
  EXPECT_EQ(albums[0].comment_count, 2);
  EXPECT_EQ(albums[1].aid, 8);
  EXPECT_EQ(albums[1].url, "");
}

// The note's own fields must be taken from the direct children of "blog". A search at any depth
// would meet the first comment's id 41 before the note's 9000000000, and likewise its name, time
// and content.
TEST_F(RestClientTest, BlogReplyGivesTheNoteWithItsComments) {
  client_.SetSessionKey(SecretString("SK"));
  // The comments come first and carry the same element names as the note.
  server_.Serve("/restserver.do",
                {.body = "<blog_get_response><blog>"
                         "<comments><id>41</id><uid>42</uid><name>Bo</name><headurl>h2</headurl>"
                         "<time>t2</time><content>hi</content><is_whisper>1</is_whisper>"
                         "</comments><comments><id>43</id></comments>"
                         "<id>9000000000</id><uid>5000000000</uid><name>Al</name>"
                         "<headurl>h</headurl><time>t</time><content>&lt;p&gt;x&lt;/p&gt;</content>"
                         "<view_count>7</view_count><visable>99</visable>"
                         "</blog></blog_get_response>"});
  BlogStruct blog;
  ASSERT_EQ(client_.GetBlog(blog, 9000000000LL, 5000000000LL), 0);
  EXPECT_EQ(blog.error, 0);
  EXPECT_EQ(blog.id, 9000000000LL);
  EXPECT_EQ(blog.uid, 5000000000LL);
  EXPECT_EQ(blog.name, "Al");
  EXPECT_EQ(blog.headurl, "h");
  EXPECT_EQ(blog.time, "t");
  EXPECT_EQ(blog.content, "<p>x</p>");
  EXPECT_EQ(blog.view_count, 7);
  // The reply spells this element "visable".
  EXPECT_EQ(blog.visible, 99);
  ASSERT_EQ(blog.comments.size(), 2u);
  EXPECT_EQ(blog.comments[0].id, 41);
  EXPECT_EQ(blog.comments[0].uid, 42);
  EXPECT_EQ(blog.comments[0].name, "Bo");
  EXPECT_EQ(blog.comments[0].headurl, "h2");
  EXPECT_EQ(blog.comments[0].time, "t2");
  EXPECT_EQ(blog.comments[0].content, "hi");
  EXPECT_TRUE(blog.comments[0].is_whisper);
  EXPECT_EQ(blog.comments[1].id, 43);
  EXPECT_FALSE(blog.comments[1].is_whisper);

  // An error reply has no "blog" either, yet the result is 0 and not -2, because the error is read
  // into the record.
  server_.Serve("/restserver.do",
                {.body = "<error_response><error_code>210</error_code></error_response>"});
  BlogStruct failed;
  EXPECT_EQ(client_.GetBlog(failed, 1, 1), 0);
  EXPECT_EQ(failed.error, 210);
}

}  // namespace
}  // namespace jwapi
