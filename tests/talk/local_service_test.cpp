// The local service (tools/local-service) through our own code: a token that its OAuth dialog
// issued logs the pump in over the token mechanism, the demo roster and a demo peer's answer
// arrive, a wrong token is refused; its Graph, FQL and REST sides answer and check what they
// must.

#include "support/local_service.h"

#include "base/service_settings.h"
#include "config/config_impl.h"
#include "fake_task_client.h"
#include "net/ssl_adapter.h"
#include "net/status.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"
#include "talk_test_support.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using talk_test::Collector;
using testing_support::LocalService;

constexpr int kDemoFriends = 40;  // the service's default data set

// Makes one shell word of the text. Inside single quotes the shell leaves characters alone, so an
// inner quote has to close the string, add an escaped quote and open it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// curl's output for the arguments (our own loopback addresses and values only).
std::string Curl(const std::vector<std::string>& args) {
  // The -s flag keeps progress and error text out of the way, and the time limit keeps a service
  // that hangs from blocking the test run.
  std::string command = "curl -s --max-time 20";
  for (const std::string& arg : args) {
    command += " " + Quote(arg);
  }
  std::string out;
  // If the pipe cannot be opened the result is empty, the same as for a request without output.
  // The exit status is not looked at, so callers judge by the text they get.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    // Appends exactly the number of bytes read, so zero bytes in an answer survive; a read of 0
    // ends the loop.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
      out.append(buffer, n);
    }
    pclose(pipe);
  }
  return out;
}

// Text that is not JSON, or whose top level is not an object, gives an empty object. Lookups in it
// yield empty values, so a bad answer shows up as a failed expectation.
QJsonObject Json(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string Md5Hex(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// One service and one folder serve the whole suite, so what a test writes, such as a like or a
// report, is still there for the tests after it. The pump and the changed process-wide settings
// belong to a single test and are undone in TearDown.
class LocalServiceTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    // The service lives in a folder inside dir_, so the folder is made first and, in
    // TearDownTestSuite, deleted last.
    service_ = new LocalService(dir_->path() / "service", {});
    started_ = service_->Start();
  }
  static void TearDownTestSuite() {
    delete service_;
    delete dir_;
  }

  void SetUp() override {
    // Start ran once for the suite; checking its result here makes each test fail with the
    // service's own output instead of a later timeout.
    ASSERT_TRUE(started_) << "the local service did not start:\n" << service_->ReadOutput();
    talk_test::EnsureQtApp();
    jwbase::AppConfig().ClearSettings();
    // The whole record is kept for TearDown, and the working copy starts from it, so settings
    // other than the three replaced below keep their values.
    saved_settings_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_settings_;
    settings.chat_domain = service_->Setting("chat_domain");
    settings.namespace_prefix = service_->Setting("namespace_prefix");
    settings.group_chat_domain = service_->Setting("group_chat_domain");
    jwbase::SetServiceSettings(settings);
    saved_names_ = XmppServiceSettings{ServiceNamespacePrefix(), GroupChatDomain()};
    SetXmppServiceSettings(XmppServiceSettings());  // the names of the record just set
    // The service's certificate comes from its own authority, which the system does not know;
    // without this file the client would refuse the TLS connection.
    net::SSLAdapter::SetExtraCaFile(service_->ca_cert().string());
  }
  void TearDown() override {
    // The pump goes first, while the settings and the certificate file it was running with are
    // still in place.
    pump_.reset();
    net::SSLAdapter::SetExtraCaFile({});
    jwbase::SetServiceSettings(saved_settings_);
    SetXmppServiceSettings(saved_names_);
  }

  // Joins without adding a slash: web_url ends in one, so paths are given without a leading slash.
  std::string Web(const std::string& path) const { return service_->web_url() + path; }
  std::vector<std::string> Https(std::vector<std::string> args) const {
    // Put in front of the caller's arguments so that curl checks the server against the service's
    // own authority. The vector is taken by value, so the caller's list stays as it was.
    args.insert(args.begin(), {"--cacert", service_->ca_cert().string()});
    return args;
  }

  // The OAuth dialog as a browser walks it: log-in page, read and write permissions, then the
  // redirect. Returns the redirect address.
  std::string WalkDialog(const std::string& answer) const {
    // The jar is named after the answer, which keeps the cookies of an allowing walk apart from
    // those of a denying one.
    const std::string jar = (dir_->path() / ("cookies-" + answer)).string();
    // Runs one page of the dialog. The same file is read and written as the cookie jar, which
    // carries the session from one curl process to the next. The page itself is thrown away and -w
    // prints the redirect target, so the result is that address, or empty if the page does not
    // redirect.
    const auto step = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"-c", jar, "-b", jar, "-o", "/dev/null", "-w", "%{redirect_url}"});
      return Curl(Https(args));
    };
    // Names the application and the address to return to. The later posts do not repeat them; the
    // jar is what ties them to this request.
    step({Web("dialog/oauth?client_id=" + service_->Setting("app_id") +
              "&display=popup&redirect_uri=" + Web("connect/login_success.html") +
              "&response_type=token&scope=xmpp_login")});
    step({"-d", "uid=100000&action=login", Web("login.php")});
    // Reading is allowed in both walks; the caller's answer decides the write step alone, so deny
    // means a refusal at the last page.
    step({"-d", "action=allow", Web("dialog/oauth/read")});
    return step({"-d", "action=" + answer, Web("dialog/oauth/write")});
  }
  std::string DialogToken() const {
    const std::string redirect = WalkDialog("allow");
    const auto at = redirect.find("access_token=");
    // A walk that ended without a token gives an empty string, which the tests assert on before
    // they use it.
    if (at == std::string::npos) {
      return {};
    }
    const auto start = at + std::string("access_token=").size();
    // Takes the text up to the next &, so access_token=abc&x=1 gives abc. If the token comes last,
    // find returns npos and the oversized count makes substr stop at the end of the string.
    return redirect.substr(start, redirect.find('&', start) - start);
  }

  // Covers both kinds of log-in: an application id with a token, or a chat node with a password.
  // The port selects which mechanism the service offers.
  net::XmppClientSettings Settings(const std::string& user, const std::string& secret,
                                   int port) const {
    net::XmppClientSettings settings;
    settings.set_user(user);
    settings.set_pass(net::CryptString(secret));
    settings.set_host(service_->Setting("chat_domain"));
    settings.set_resource("pc");
    settings.set_server(net::SocketAddress("127.0.0.1", port));
    return settings;
  }
  void MakePump() {
    // Stands in for name resolution: the loopback address resolves to itself and other names to an
    // empty list, so the pump gets no address outside this machine from it.
    pump_ = std::make_unique<TalkPump>([](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    });
  }
  bool WaitFor(const std::function<bool()>& done) const {
    // Keeps processing Qt events while it waits, since the pump's signals have to be delivered to
    // this thread before a collector can see them. The condition is checked repeatedly and must be
    // cheap and free of side effects.
    return testing_support::WaitUntilProcessingEvents(done, 20s);
  }
  // The chat address of a user of the data set: the service's node is the id with a "-".
  net::Jid Jid(int64_t uid) const {
    // For example, 100001 becomes the node -100001 at the service's chat domain, with no resource,
    // so it compares equal to bare addresses.
    return net::Jid("-" + std::to_string(uid), service_->Setting("chat_domain"), "");
  }

  static testing_support::TempDir* dir_;
  static LocalService* service_;
  static bool started_;
  jwbase::ServiceSettings saved_settings_;
  XmppServiceSettings saved_names_;
  std::unique_ptr<TalkPump> pump_;
};

testing_support::TempDir* LocalServiceTest::dir_ = nullptr;
LocalService* LocalServiceTest::service_ = nullptr;
bool LocalServiceTest::started_ = false;

TEST_F(LocalServiceTest, DialogTokenLogsInWithTheTokenMechanismAndTheDemoWorldAnswers) {
  const std::string token = DialogToken();
  ASSERT_FALSE(token.empty());
  MakePump();
  Collector<const RosterResult&> rosters;
  Collector<const Message&> messages;
  Collector<const std::string&> session_keys;
  Collector<int32_t> apply_counts;
  Collector<const std::string&> signed_on;
  // The collectors are connected before Login, because the session key and the sign-on can arrive
  // while the test is still waiting for the online state.
  pump_->SignalSignedOn.connect(&signed_on, &Collector<const std::string&>::On);
  pump_->SignalRoster.connect(&rosters, &Collector<const RosterResult&>::On);
  pump_->SignalMessage.connect(&messages, &Collector<const Message&>::On);
  pump_->SignalSessionKey.connect(&session_keys, &Collector<const std::string&>::On);
  pump_->SignalApplyCount.connect(&apply_counts, &Collector<int32_t>::On);

  // An OAuth log-in: the application id as the user name, the access token as the password.
  pump_->Login(Settings(service_->Setting("app_id"), token, service_->xmpp_port()));
  ASSERT_TRUE(WaitFor([&] { return pump_->GetState() == PUMP_ONLINE; }));
  // The token's owner signs on as the service's node of the user, the id with a leading "-";
  // the ticket is read by the web side, which names the user by the plain id.
  ASSERT_TRUE(WaitFor([&] { return !signed_on.values.empty(); }));
  // The signed-on address carries a resource, so it is reduced to the bare address before the
  // comparison.
  EXPECT_EQ(net::Jid(signed_on.values[0]).BareJid(), Jid(LocalService::kDemoUid));
  // Searching backwards from position 0 can match at the start alone, so this is a test for the
  // prefix.
  EXPECT_EQ(pump_->GetSessionTicket().rfind("100000$", 0), 0u) << pump_->GetSessionTicket();
  EXPECT_GT(pump_->GetServerTime(), 1700000000);

  ASSERT_TRUE(WaitFor([&] { return !session_keys.values.empty(); }));
  EXPECT_EQ(session_keys.values[0].size(), 32u);
  // The count of open friend requests follows the first presence.
  net::Status status;
  status.available = true;
  status.show = net::Status::kShowOnline;
  // Work for the talk thread is posted as a message that owns its data; the local status is copied
  // into it and may be changed or reused afterwards.
  pump_->PostToTalkThread(MSG_PRESENCE_OUT,
                          std::make_unique<net::TypedMessageData<net::Status>>(status));
  ASSERT_TRUE(WaitFor([&] { return !apply_counts.values.empty(); }));
  EXPECT_EQ(apply_counts.values[0], 1) << "one stranger asks to be friends";

  pump_->PostToTalkThread(MSG_ROSTER);
  ASSERT_TRUE(WaitFor([&] { return !rosters.values.empty(); }));
  // This refers into the collector's storage, so it is used before events are processed again:
  // another roster arriving could move the elements.
  const std::vector<Roster>& roster = rosters.values[0].first;
  EXPECT_EQ(roster.size(), static_cast<size_t>(kDemoFriends));
  // A name outside ASCII must come through the XML stream unchanged as UTF-8.
  EXPECT_TRUE(std::any_of(roster.begin(), roster.end(),
                          [](const Roster& r) { return r.name == "王小明"; }));
  EXPECT_TRUE(std::all_of(roster.begin(), roster.end(), [](const Roster& r) {
    return r.jid.node().size() > 1 && r.jid.node()[0] == '-';
  })) << "every friend is named by a chat node";
  // The first friend of the data set, under the id that its name belongs to.
  EXPECT_TRUE(std::any_of(roster.begin(), roster.end(), [&](const Roster& r) {
    return r.jid == Jid(LocalService::kDemoUid + 1) && r.name == "Alice Walker";
  }));

  // The blocked list, which the client keeps in a privacy list: empty until it is set, then as
  // set; the pump follows each answer with its marker presence.
  Collector<const std::vector<net::Jid>&> blocked_lists;
  Collector<const net::Status&> presences;
  pump_->SignalBlockedList.connect(&blocked_lists, &Collector<const std::vector<net::Jid>&>::On);
  pump_->SignalPresence.connect(&presences, &Collector<const net::Status&>::On);
  // Counts over the whole history, not since the last request, so the expected number grows by one
  // with each answer: 1 after the first fetch, 2 after the second.
  const auto markers = [&] {
    return std::count_if(presences.values.begin(), presences.values.end(),
                         [](const net::Status& s) { return s.jid.node() == "gotpresence"; });
  };
  pump_->PostToTalkThread(MSG_BLOCKED_LIST);
  // Both conditions ask for exact counts. Waiting for the marker too makes sure the answer has
  // been handled completely before the list is changed.
  ASSERT_TRUE(WaitFor([&] { return blocked_lists.values.size() == 1 && markers() == 1; }));
  EXPECT_TRUE(blocked_lists.values[0].empty());
  const auto set_blocked = [&](std::vector<net::Jid> jids) {
    pump_->PostToTalkThread(MSG_SET_BLOCKED,
                            std::make_unique<net::TypedMessageData<std::vector<net::Jid>>>(jids));
  };
  // Setting the list has no signal of its own here, so the fetch posted right after it is what
  // shows the effect. This relies on the talk thread taking messages in the order they were
  // posted.
  set_blocked({Jid(100003), Jid(100005)});
  pump_->PostToTalkThread(MSG_BLOCKED_LIST);
  ASSERT_TRUE(WaitFor([&] { return blocked_lists.values.size() == 2 && markers() == 2; }));
  // Compared as vectors, so the order of the entries must survive the round trip as well.
  EXPECT_EQ(blocked_lists.values[1], (std::vector<net::Jid>{Jid(100003), Jid(100005)}));
  set_blocked({});
  pump_->PostToTalkThread(MSG_BLOCKED_LIST);
  ASSERT_TRUE(WaitFor([&] { return blocked_lists.values.size() == 3; }));
  EXPECT_TRUE(blocked_lists.values[2].empty());

  Message hello;
  hello.to = Jid(100001);
  hello.body = "Lunch at noon?";
  pump_->PostToTalkThread(MSG_MESSAGE, std::make_unique<net::TypedMessageData<Message>>(hello));
  ASSERT_TRUE(WaitFor([&] {
    return std::any_of(messages.values.begin(), messages.values.end(), [&](const Message& m) {
      // The peer's wording is left open; a message from the right bare address with some text is
      // enough.
      return m.from.BareJid() == Jid(100001) && !m.body.empty();
    });
  })) << "the demo peer answers";
}

TEST_F(LocalServiceTest, RefusesATokenItNeverIssuedAndPlainOnTheTokenPort) {
  // The password port has one case that succeeds and two that fail, so the failures there are due
  // to the account or password and not to the port. The second case uses a genuine token and
  // changes just the application id given as the user name.
  const struct {
    const char* what;
    std::string user, secret;
    bool plain_port;
    bool online;
  } cases[] = {
      {"made-up token", service_->Setting("app_id"), "ZLnot-a-token-of-ours", false, false},
      {"a token for another application", "123456789012345", DialogToken(), false, false},
      {"the demo password on the password port", "-100000", LocalService::kDemoPassword, true,
       true},
      {"the plain user id is no chat account", "100000", LocalService::kDemoPassword, true, false},
      {"a wrong password", "-100000", "guess", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new pump for each case, so that the state and last error read below cannot be left over
    // from the case before.
    MakePump();
    pump_->Login(Settings(c.user, c.secret,
                          c.plain_port ? service_->xmpp_plain_port() : service_->xmpp_port()));
    const PumpState end = c.online ? PUMP_ONLINE : PUMP_CLOSED;
    ASSERT_TRUE(WaitFor([&] { return pump_->GetState() == end; }));
    if (!c.online) {
      // A closed pump could also mean that the connection failed; the error code shows that the
      // service was reached and turned the credentials down.
      EXPECT_EQ(pump_->GetLastError().first, net::XmppEngine::ERROR_UNAUTHORIZED);
    }
    pump_.reset();
  }
}

TEST_F(LocalServiceTest, TheDialogsDenialCarriesTheErrorTheLogInPanelLooksFor) {
  const std::string redirect = WalkDialog("deny");
  EXPECT_NE(redirect.find("/connect/login_success.html?"), std::string::npos) << redirect;
  EXPECT_NE(redirect.find("error=access_denied"), std::string::npos);
  // The description is form-encoded in the address, with + for a space, and is compared in that
  // form.
  EXPECT_NE(redirect.find("error_description=The+user+denied+your+request."), std::string::npos);
}

TEST_F(LocalServiceTest, GraphAndFqlAnswerForTheTokensOwnerAndWritesStay) {
  const std::string token = DialogToken();
  ASSERT_FALSE(token.empty());
  const QJsonObject me = Json(Curl(Https({Web("me?access_token=" + token)})));
  EXPECT_EQ(me["id"].toString(), "100000");
  EXPECT_EQ(me["name"].toString(), "Demo User");
  // The limit lies well above the 40 demo friends, so one page holds them all and the size can be
  // compared directly.
  const QJsonObject friends =
      Json(Curl(Https({Web("me/friends?limit=500&access_token=" + token)})));
  EXPECT_EQ(friends["data"].toArray().size(), kDemoFriends);

  const QJsonObject refused = Json(Curl(Https({Web("me?access_token=wrong")})));
  EXPECT_EQ(refused["error"].toObject()["type"].toString(), "OAuthException");

  // --get moves the encoded fields into the query string. The encoding is needed because the
  // queries contain spaces, = and ; which would otherwise break the address.
  const auto fql = [&](const std::string& query) {
    return Json(Curl(Https({"--get", "--data-urlencode", "q=" + query, "--data-urlencode",
                            "access_token=" + token, Web("fql")})));
  };
  const QJsonArray lists =
      fql("SELECT flid, name FROM friendlist WHERE owner = me()")["data"].toArray();
  EXPECT_EQ(lists.size(), 4);
  // The condition that is true for every row and the second statement must make the query fail as
  // a whole, rather than run in part.
  EXPECT_TRUE(
      fql("SELECT uid FROM user WHERE uid = 1 OR 1 = 1; DROP TABLE users").contains("error"));
  EXPECT_TRUE(fql("SELECT password FROM user WHERE uid = me()").contains("error"))
      << "columns outside the table's list are refused";

  const QJsonArray stream =
      Json(Curl(Https({Web("me/home?access_token=" + token)})))["data"].toArray();
  // Stops here on an empty stream, since the first entry is read next.
  ASSERT_FALSE(stream.isEmpty());
  const std::string post = stream[0].toObject()["id"].toString().toStdString();
  // A like has no body, so the method is named explicitly; the comment below becomes a POST
  // through -d.
  Curl(Https({"-X", "POST", Web(post + "/likes?access_token=" + token)}));
  Curl(Https({"-d", "message=Nice one", Web(post + "/comments?access_token=" + token)}));
  // Reads the post in a separate request, so the like and the comment must have been stored and
  // not just echoed. The new comment is expected at the end of the list.
  const QJsonObject after = Json(Curl(Https({Web(post + "?access_token=" + token)})));
  EXPECT_TRUE(after["user_likes"].toBool());
  const QJsonArray comments = after["comments"].toObject()["data"].toArray();
  ASSERT_FALSE(comments.isEmpty());
  EXPECT_EQ(comments.last().toObject()["message"].toString(), "Nice one");
}

TEST_F(LocalServiceTest, RestCallsNeedTheirSignatureAndTheLogInItsDigest) {
  const std::string api_key = service_->Setting("rest_api_key");
  const std::string secret = service_->Setting("rest_secret");
  // The password travels as its MD5 digest in hex, not as text. The answer is XML, from which the
  // session key is cut below.
  const std::string login =
      Curl(Https({"-d",
                  "api_key=" + api_key + "&password=" + Md5Hex(LocalService::kDemoPassword) +
                      "&user=100000&v=1.0",
                  Web("CL.do")}));
  // Start is the position just behind the opening tag. For an answer of
  // <session_key>abc</session_key> it is 13, and the closing tag at 16 gives a length of 3.
  const auto start = login.find("<session_key>") + std::string("<session_key>").size();
  const std::string session_key = login.substr(start, login.find("</session_key>") - start);
  ASSERT_EQ(session_key.size(), 32u) << login;

  // The map keeps the parameters sorted by name, which is the order the signature is computed in.
  // A parameter added here goes into both the signed text and the body.
  std::map<std::string, std::string> params = {{"api_key", api_key},
                                               {"call_id", "1234"},
                                               {"method", "friends.get"},
                                               {"session_key", session_key},
                                               {"v", "1.0"}};
  std::string base;
  std::string body;
  for (const auto& [name, value] : params) {
    // The signed text joins the pairs without a separator, as in
    // api_key=Kcall_id=1234method=friends.get, while the body needs & between them. The secret is
    // appended to the signed text before hashing and is not sent.
    base += name + "=" + value;
    body += name + "=" + value + "&";
  }
  const std::string sig = Md5Hex(base + secret);
  const std::string good = Curl(Https({"-d", body + "sig=" + sig, Web("restserver.do")}));
  EXPECT_NE(good.find("<friends_get_response>"), std::string::npos) << good;
  EXPECT_NE(good.find("<uid>100001</uid>"), std::string::npos);
  std::string forged = sig;
  // Replaces the first digit with a different hex digit, whatever it was. The signature keeps its
  // length and alphabet, so the refusal must come from its value.
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  const std::string bad = Curl(Https({"-d", body + "sig=" + forged, Web("restserver.do")}));
  EXPECT_NE(bad.find("<error_code>104</error_code>"), std::string::npos) << bad;

  // The same request as the log-in above except for the digest, so the error is down to the
  // password.
  const std::string wrong = Curl(
      Https({"-d", "api_key=" + api_key + "&password=" + Md5Hex("guess") + "&user=100000&v=1.0",
             Web("CL.do")}));
  EXPECT_NE(wrong.find("<error_code>"), std::string::npos) << wrong;
}

// The words of a peer's line that starts with `verb` ("sending NAME SIZE sha256 HEX"), or none.
std::vector<std::string> LineWords(const std::vector<Message>& messages, const std::string& verb) {
  // Returns the first line that fits. A line such as sending a.bin 12 sha256 HEX splits into five
  // words, with the name at 1, the size at 2 and the digest at 4. A file name with a space would
  // give more words and not match.
  for (const Message& m : messages) {
    std::istringstream in(m.body);
    std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
    if (words.size() == 5 && words[0] == verb && words[3] == "sha256") {
      return words;
    }
  }
  return {};
}

TEST_F(LocalServiceTest, ADemoPeerTradesFilesWithTheClientBothWays) {
  // Both ends of a transfer run on this machine, so the client is given the loopback address
  // before the pump is made. TearDown restores the record saved in SetUp.
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  settings.peer_local_address = service_->Setting("peer_local_address");
  ASSERT_EQ(settings.peer_local_address, "127.0.0.1");
  jwbase::SetServiceSettings(settings);
  const std::filesystem::path inbox = dir_->path() / "inbox";
  const std::filesystem::path outbox = dir_->path() / "outbox";
  std::filesystem::create_directories(inbox);
  std::filesystem::create_directories(outbox);
  MakePump();
  Collector<const Message&> messages;
  Collector<const RosterResult&> rosters;
  Collector<const FileShareOffer&> offers;
  // The state signal passes two arguments and Collector takes one, hence a receiver of its own.
  // Like the collectors, it is gone before TearDown resets the pump; has_slots disconnects it on
  // destruction.
  struct StateLog : sigslot::has_slots<> {
    void On(FileShareHandle session, FileShareState state) { values.emplace_back(session, state); }
    std::vector<std::pair<FileShareHandle, FileShareState>> values;
  } state_log;
  auto& states = state_log.values;
  pump_->SignalMessage.connect(&messages, &Collector<const Message&>::On);
  pump_->SignalRoster.connect(&rosters, &Collector<const RosterResult&>::On);
  pump_->SignalFileShareOffer.connect(&offers, &Collector<const FileShareOffer&>::On);
  pump_->SignalFileShareState.connect(&state_log, &StateLog::On);
  // Counts a state from FS_COMPLETE upwards as an end, so the wait also stops for an end other
  // than success. The comparison with FS_COMPLETE after each wait decides whether the transfer
  // worked.
  const auto ended = [&](FileShareHandle session) {
    return std::any_of(states.begin(), states.end(), [&](const auto& s) {
      return s.first == session && s.second >= FS_COMPLETE;
    });
  };
  pump_->Login(
      Settings(LocalService::kDemoNode, LocalService::kDemoPassword, service_->xmpp_plain_port()));
  ASSERT_TRUE(WaitFor([&] { return pump_->GetState() == PUMP_ONLINE; }));
  pump_->PostToTalkThread(MSG_ROSTER);  // the peers are friends: their offers are shown
  ASSERT_TRUE(WaitFor([&] { return !rosters.values.empty(); }));
  // The peers' presences name file transfer among their capabilities.
  Collector<const net::Status&> presences;
  pump_->SignalPresence.connect(&presences, &Collector<const net::Status&>::On);
  net::Status available;
  available.available = true;
  available.show = net::Status::kShowOnline;
  pump_->PostToTalkThread(MSG_PRESENCE_OUT,
                          std::make_unique<net::TypedMessageData<net::Status>>(available));
  // The request for a file is held back until the peer is seen with the file-sharing capability.
  ASSERT_TRUE(WaitFor([&] {
    return std::any_of(presences.values.begin(), presences.values.end(),
                       [&](const auto& s) { return s.jid.BareJid() == Jid(100001) && s.share; });
  }));

  // The peer offers a file of its own and names its digest first.
  Message ask;
  ask.to = Jid(100001);
  ask.body = "send me a file";
  pump_->PostToTalkThread(MSG_MESSAGE, std::make_unique<net::TypedMessageData<Message>>(ask));
  ASSERT_TRUE(WaitFor([&] { return !offers.values.empty(); }));
  // A copy, not a reference, because the collector grows again when the client makes its own offer
  // below.
  const FileShareOffer offer = offers.values.back();
  // No separate wait is needed: the peer sends this line before its offer, and the offer has
  // already arrived.
  const std::vector<std::string> sending = LineWords(messages.values, "sending");
  ASSERT_EQ(sending.size(), 5u);
  EXPECT_EQ(offer.remote_jid.BareJid(), Jid(100001));
  EXPECT_FALSE(offer.user_sends);
  ASSERT_EQ(offer.manifest.items.size(), 1u);
  EXPECT_EQ(offer.manifest.items[0].name, sending[1]);
  EXPECT_EQ(std::to_string(offer.manifest.items[0].size), sending[2]);
  pump_->AcceptFileShare(offer.session, true, inbox.string());
  // A transfer gets 60 seconds instead of the 20 that WaitFor allows.
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return ended(offer.session); }, 60s));
  EXPECT_EQ(states.back(), std::make_pair(offer.session, FS_COMPLETE));
  // The digest is taken from the file on disk and compared with the one the peer announced, so the
  // content is checked and not just the reported state.
  EXPECT_EQ(testing_support::Sha256HexOfFile(inbox / sending[1]), sending[4]);

  // The peer takes what it is offered and names the digest of what arrived.
  const std::string bytes(700 * 1024 + 3, 'z');
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is offered or hashed.
  std::ofstream(outbox / "for-peer.bin", std::ios::binary) << bytes;
  FileShareManifest manifest;
  manifest.items.push_back(
      FileShareItem{FileShareItem::kFile, "for-peer.bin", bytes.size(), 0, 0, {}});
  // The client's own send is reported through the same offer signal, so the count is taken before
  // ShareFiles and the entry that comes on top of it gives the session to follow.
  const std::size_t offered = offers.values.size();
  // Sent to the full address the peer's offer came from, since a transfer goes to one resource.
  pump_->ShareFiles("", offer.remote_jid, outbox.string(), manifest);
  ASSERT_TRUE(WaitFor([&] { return offers.values.size() > offered; }));
  const FileShareHandle sent = offers.values.back().session;
  // The final state and the peer's chat line reach the test separately, so the wait covers both
  // and does not depend on which comes first.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return ended(sent) && !LineWords(messages.values, "received").empty(); }, 60s));
  EXPECT_EQ(states.back(), std::make_pair(sent, FS_COMPLETE));
  const std::vector<std::string> received = LineWords(messages.values, "received");
  EXPECT_EQ(received[1], "for-peer.bin");
  EXPECT_EQ(received[2], std::to_string(bytes.size()));
  EXPECT_EQ(received[4], testing_support::Sha256HexOfFile(outbox / "for-peer.bin"));
}

TEST_F(LocalServiceTest, ItsSettingsFragmentLoadsAsTheApplicationConfiguration) {
  jwbase::ConfigImpl config;
  ASSERT_TRUE(config.Load(service_->settings_file().string()));
  EXPECT_EQ(config.GetString("service.chat_domain"), service_->Setting("chat_domain"));
  // Configuration values are read as strings, so the port is compared in its decimal text form.
  EXPECT_EQ(config.GetString("service.xmpp_port"), std::to_string(service_->xmpp_port()));
  EXPECT_EQ(config.GetString("service.web_root"), Web("www/"));
  EXPECT_EQ(config.GetString("service.ca_file"), service_->ca_cert().string());
  EXPECT_EQ(config.GetString("service.app_id").size(), 15u);
  // The organization directory the web half serves, with the key it is encrypted with.
  EXPECT_EQ(config.GetString("main.organization"), Web("directory"));
  std::ifstream key_file(service_->state() / "directory-key");
  std::string key;
  // getline leaves out a line end, so the 64 characters counted below are the key itself and can
  // be compared with the configured value.
  std::getline(key_file, key);
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(config.GetString("main.organization-key"), key);
  EXPECT_EQ(config.GetString("main.organization-domain"), "zarn.localhost");
}

TEST_F(LocalServiceTest, ReportsLandInTheFileATestReads) {
  Curl(Https({"-d", "stat_id=100211&val=42", Web("alert")}));
  // The file is read right after curl returns, so the service must have written the report before
  // it answered.
  std::ifstream in(service_->state() / "reports.jsonl");
  std::stringstream text;
  text << in.rdbuf();
  // Matches the exact JSON spelling, with a space after the colon and the number as a quoted
  // string; another way of formatting the line would fail here.
  EXPECT_NE(text.str().find("\"stat_id\": \"100211\""), std::string::npos) << text.str();
}

// The client's stores keep the addresses the service gave out (pictures, stories): a second run
// of the service in the same state folder answers at the same address.
TEST(LocalServiceRestart, ASecondRunInTheSameStateFolderKeepsItsAddresses) {
  testing_support::TempDir dir;
  // The chat half and the demo peers are left out, since just the web address is compared.
  const LocalService::Options options{.half = LocalService::Half::kWebOnly, .peers = false};
  std::string first;
  {
    // The inner block ends the first run before the second one starts, so the two do not compete
    // for the folder or the address.
    LocalService service(dir.path() / "service", options);
    ASSERT_TRUE(service.Start()) << service.ReadOutput();
    first = service.web_url();
  }
  LocalService again(dir.path() / "service", options);
  ASSERT_TRUE(again.Start()) << again.ReadOutput();
  EXPECT_EQ(again.web_url(), first);
  // The picture host is stored without the trailing slash that web_url has, so one is added for
  // the comparison.
  EXPECT_EQ(again.Setting("picture_host") + "/", first);
}

}  // namespace
}  // namespace jwtalk
