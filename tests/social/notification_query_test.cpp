// The notification query that the centre and the realtime poll share: escapes in titles, the
// multiquery text, its address and the rows of its reply; then the local service answering it
// (the demo notifications with their senders and stories, the comment counts of a story, and a
// new notification every so often while the user is signed in).

#include "social/notification_query.h"

#include "base/http_req.h"
#include "graph_test_support.h"
#include "local_service_web.h"
#include "social/fb_user_config_info.h"
#include "social/fql_request.h"
#include "social/graph_request.h"
#include "social/unicode_escapes.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// The output starts with "[" instead of empty, so each comparison also proves that
// DecodeUnicodeEscapes appends to the text it is given and does not replace it.
std::string Decoded(const std::string& input) {
  std::string output = "[";
  DecodeUnicodeEscapes(input, output);
  return output;
}

TEST(DecodeUnicodeEscapes, EscapesBecomeCharactersAndControlCharactersGo) {
  // The doubled backslashes put a real backslash into the input, so the decoder sees the escape
  // and the compiler does not. For the pair d83d de00 the sum is 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600, which is the four UTF-8 bytes F0 9F 98 80.
  const struct {
    const char* input;
    const char* decoded;
  } cases[] = {
      {"Caf\\u00e9", "Café"},
      {"\\u00E9\\u00e9", "éé"},
      {"a\\nb", "a\\nb"},                        // not a "\u" escape: copied
      {"raw\\u0001text", "rawtext"},             // QTF's raw-text delimiter must not get through
      {"tab\tand\x01", "taband"},                // nor one that came unescaped
      {"\\ud83d\\ude00!", "\xF0\x9F\x98\x80!"},  // a pair is one emoji
      {"\\ud83d!", "\xEF\xBF\xBD!"},             // a lone surrogate: U+FFFD
      {"\\ude00\\ud83d", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair the wrong way round
      {"\\u4e2d\\u6587", "中文"},
      {"\\u00zz", "\\u00zz"},      // not hexadecimal: copied
      {"end\\u00e", "end\\u00e"},  // too short: copied
      {"\\\\u00e9", "\\é"},        // the first backslash is text, the second escapes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decoded(c.input), std::string("[") + c.decoded) << c.input;
  }
}

TEST(NotificationQuery, TheMultiqueryAndItsAddress) {
  // A mark of 0 leaves out the updated_time condition. The whole text is compared, so the order of
  // the three queries and the newline at the end count too.
  EXPECT_EQ(NotificationMultiquery(0),
            "{\"actors\":\"SELECT uid, pic_square from user where uid IN (SELECT sender_id FROM "
            "#notification)\",\"notification\":\"SELECT sender_id, object_id, object_type, "
            "created_time, updated_time, title_text, href, icon_url FROM notification WHERE "
            "recipient_id = me()\",\"pages\":\"SELECT page_id, pic_square from page where page_id "
            "IN (SELECT sender_id FROM #notification)\"}\n");
  // The comparison is strict: a row updated exactly at the mark is not asked for again. The
  // closing quote in the searched text shows that nothing follows the condition.
  EXPECT_NE(NotificationMultiquery(1355400000)
                .find("recipient_id = me() AND updated_time > 1355400000\""),
            std::string::npos);

  // The match is case-sensitive and has no fallback: "zh-tw" gives an empty locale just as the
  // unlisted "FR-FR" does.
  const struct {
    const char* language;
    const char* locale;
  } locales[] = {
      {"EN-US", "en_US"}, {"ZH-CN", "zh_CN"}, {"ZH-TW", "zh_TW"}, {"zh-tw", ""}, {"FR-FR", ""}};
  for (const auto& c : locales) {
    EXPECT_EQ(FqlLocale(c.language), c.locale) << c.language;
  }
  // The settings and the token are shared by the whole program, so both are put back at the end.
  // The checks in between are EXPECT and not ASSERT, so a failed one still reaches that clean-up.
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings;
  settings.graph_api = "https://graph.example/";
  jwbase::SetServiceSettings(settings);
  kerv::ResetGraphSettings();
  kerv::FBUserConfigInfo::Instance().SetAccessToken("TOKEN");
  // An empty locale keeps its parameter in the address, with nothing after the "=". Blanks in the
  // query become "+".
  EXPECT_EQ(MakeFqlUrl("SELECT a FROM b", ""),
            "https://graph.example/fql?locale=&q=SELECT+a+FROM+b&access_token=TOKEN");
  EXPECT_TRUE(MakeFqlUrl("x", "zh_TW").starts_with("https://graph.example/fql?locale=zh_TW&q="));
  kerv::FBUserConfigInfo::Instance().ClearAccessToken();
  jwbase::SetServiceSettings(saved);
  kerv::ResetGraphSettings();
}

TEST(NotificationQuery, RowsTakeTheirSendersPicturesUsersFirstAndSkipRowsThatAreNotNumbers) {
  // In this raw string the title's escape has two backslashes, so the JSON parser leaves one and
  // the é comes from the second decoding of the title. The pages stand before the notifications
  // and the actors after them, so the pictures cannot depend on the order of the entries.
  const std::string reply = R"({"data":[
    {"name":"pages","fql_result_set":[{"page_id":7,"pic_square":"https://p/page7"},
                                      {"page_id":8,"pic_square":"https://p/page8"}]},
    {"name":"notification","fql_result_set":[
      {"sender_id":7,"object_id":"7_1","object_type":"stream","created_time":100,
       "updated_time":200,"title_text":"Ann \\u00e9","href":"https://s/7/posts/1",
       "icon_url":"https://s/i.png"},
      {"sender_id":"8","object_id":"x","created_time":1,"updated_time":2,"title_text":"bad"},
      {"sender_id":8,"object_id":"8_2","created_time":"1","updated_time":2,"title_text":"bad"},
      {"sender_id":8,"object_id":"8_3","created_time":3,"updated_time":4,"title_text":"Page"},
      {"sender_id":9,"object_id":"9_4","created_time":5,"updated_time":6,"title_text":"None"}]},
    {"name":"actors","fql_result_set":[{"uid":7,"pic_square":"https://p/user7"}]}]})";
  const std::optional<std::vector<NotificationItem>> rows = ReadNotificationRows(reply);
  ASSERT_TRUE(rows);
  // Five rows go in. The one with sender "8" and the one with creation time "1" drop out, which
  // leaves 7_1, 8_3 and 9_4 in their old order.
  ASSERT_EQ(rows->size(), 3U) << "the rows with a text sender or time are left out";
  EXPECT_EQ((*rows)[0], (NotificationItem{.picture = "https://p/user7",
                                          .title = "Ann é",
                                          .object_id = "7_1",
                                          .object_type = "stream",
                                          .icon = "https://s/i.png",
                                          .link = "https://s/7/posts/1",
                                          .sender_id = 7,
                                          .created = 100,
                                          .updated = 200}))
      << "a user's picture comes before a page's of the same id";
  EXPECT_EQ((*rows)[1].picture, "https://p/page8");
  EXPECT_EQ((*rows)[2].picture, "") << "a sender in neither list";

  // An empty optional means that the reply was no usable answer: text that is not JSON, an empty
  // data array or an error object. That differs from a valid reply with an empty list, checked
  // below.
  EXPECT_FALSE(ReadNotificationRows("not json"));
  EXPECT_FALSE(ReadNotificationRows(R"({"data":[]})"));
  EXPECT_FALSE(ReadNotificationRows(R"({"error":{"code":190}})"));
  const auto none = ReadNotificationRows(R"({"data":[{"name":"actors","fql_result_set":[]}]})");
  ASSERT_TRUE(none) << "data with entries but no notification: a reply without rows";
  EXPECT_TRUE(none->empty());
}

TEST(NotificationQuery, TheMarkOnlyRisesAndStartsAgainFromNothing) {
  // The mark lives outside any object and outlasts a test, so it is cleared before the first check
  // and again at the end.
  ResetLastNotificationTime();
  EXPECT_EQ(LastNotificationTime(), 0U);
  NoteNotificationTime(500);
  NoteNotificationTime(300);
  EXPECT_EQ(LastNotificationTime(), 500U);
  NoteNotificationTime(-5);
  // The low 32 bits of this value are all zero, so simply cutting it down would give 0 and the
  // mark would not rise.
  NoteNotificationTime(int64_t{1} << 40);  // beyond 32 bits: held at the top
  EXPECT_EQ(LastNotificationTime(), 0xFFFFFFFFU);
  ResetLastNotificationTime();
  EXPECT_EQ(LastNotificationTime(), 0U);
}

// An FQL GET through the request the centre and the poll use; its (status, body).
std::pair<int, std::string> Fetch(const std::string& url) {
  // Stays empty until the callback has run, which is what the wait below looks for; a status of 0
  // alone could not tell "not yet" from a failed request.
  std::optional<std::pair<int, std::string>> answer;
  (void)FqlRequest::Start(
      url, [&](FqlRequest&, int status, const std::string& body) { answer.emplace(status, body); });
  // The wait keeps processing events so that the callback can be delivered. After 20 seconds
  // without one the test is marked failed and the caller gets status 0 with an empty body. ASSERT
  // cannot be used here because the function returns a value.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return answer.has_value(); }, 20s));
  return answer.value_or(std::pair<int, std::string>{0, ""});
}

// A Graph call of another verb, off the UI thread; its status.
int GraphCall(const std::string& verb, const std::string& url, const std::string& form = "") {
  return kerv::OffUiThread([&] {
    jwbase::HttpReq request;
    request.SetUrl(url.c_str());
    request.SetVerb(verb);
    // Without a form neither the content type nor a body is set; the DELETE calls rely on this and
    // carry their token in the address.
    if (!form.empty()) {
      request.SetHeader("Content-Type", "application/x-www-form-urlencoded");
      request.SetPostData(form);
    }
    request.Perform();
    (void)request.ReadResponse();
    return request.GetStatus();
  });
}

// One service runs for the whole suite, while the settings and the token are made anew for each
// test. What a test writes to the service therefore stays visible to the tests after it.
class NotificationsOnLocalService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_.Start(); }
  static void TearDownTestSuite() { service_.Stop(); }
  void SetUp() override {
    // The suite's start-up does not check its own result, so each test does so before it touches
    // the service.
    ASSERT_TRUE(service_.Started());
    kerv::EnsureQtApp();
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    token_ = kerv::DemoAccessToken(*service_);
    ASSERT_FALSE(token_.empty());
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token_);
  }
  // The token sits in a singleton that outlives the fixture, so it has to be cleared by hand. The
  // scoped settings go with the fixture object, after this call.
  void TearDown() override { kerv::FBUserConfigInfo::Instance().ClearAccessToken(); }

  // The service's own data set.
  static SQLite::Database DataSet() {
    return SQLite::Database(service_->state() / "data.sqlite3", SQLite::OPEN_READONLY);
  }
  // The first column of the first row of `sql` with the text `bound` for its "?", or "". The
  // file is closed again at once: an open read would hold off the service's writes.
  static std::string ReadText(const std::string& sql, const std::string& bound = "") {
    SQLite::Database db = DataSet();
    SQLite::Statement query(db, sql);
    // SQLiteCpp throws when a value is bound to a placeholder that does not exist, so a query
    // without "?" skips the binding.
    if (query.getBindParameterCount() > 0) {
      query.bind(1, bound);
    }
    return query.executeStep() ? query.getColumn(0).getString() : std::string();
  }
  // ReadText binds text only, so the id goes in as digits and the query casts it back to an
  // integer.
  static std::string NameOf(int64_t uid) {
    return ReadText("SELECT name FROM users WHERE uid = CAST(? AS INTEGER)", std::to_string(uid));
  }
  static std::vector<NotificationItem> Notifications(uint32_t since, const char* locale) {
    const auto [status, body] = Fetch(MakeFqlUrl(NotificationMultiquery(since), locale));
    EXPECT_EQ(status, 200) << body;
    // An unreadable reply becomes an empty list here; callers notice it by their check of the
    // size.
    return ReadNotificationRows(body).value_or(std::vector<NotificationItem>{});
  }
  static int CommentCount(const std::string& post_id) {
    std::string query = "SELECT comment_info FROM stream WHERE post_id = '" + post_id + "'";
    const auto [status, body] = Fetch(kerv::FqlUrlForQuery(query));
    Json::Value reply;
    // The order matters: the data is looked at only once the text has parsed. The value -99 stands
    // for a bad status, unreadable JSON and a reply without rows alike, and cannot be mistaken for
    // a count.
    if (status != 200 || !jwapi::ParseJsonText(body, reply) || reply["data"].empty()) {
      return -99;
    }
    return reply["data"][0]["comment_info"]["comment_count"].asInt();
  }

  static std::string Me() { return std::to_string(LocalService::kDemoUid); }

  static inline kerv::SuiteWebService service_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
  std::string token_;
};

TEST_F(NotificationsOnLocalService, TheDemoNotificationsComeNewestFirstAboutRealStories) {
  const std::vector<NotificationItem> rows = Notifications(0, "en_US");
  // This must stop the test on failure, because rows up to index 2 are read further down.
  ASSERT_EQ(rows.size(), 8U) << "the demo account's notifications";
  const std::vector<Json::Value> asked = kerv::WebRequestLog(*service_).Requests("/fql");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back()["query"]["locale"].asString(), "en_US");
  EXPECT_EQ(asked.back()["query"]["q"].asString(), NotificationMultiquery(0));
  EXPECT_EQ(asked.back()["query"]["access_token"].asString(), "***");

  for (size_t i = 0; i < rows.size(); ++i) {
    const NotificationItem& row = rows[i];
    SCOPED_TRACE(row.object_id);
    // Equal times are allowed between neighbours; only a row newer than the one before it fails.
    if (i > 0) {
      EXPECT_LE(row.updated, rows[i - 1].updated) << "newest first";
    }
    EXPECT_EQ(row.created, row.updated);
    EXPECT_TRUE(row.title.starts_with(NameOf(row.sender_id))) << row.title;
    // The title must hold more than the name: with a name of 8 bytes it needs at least 12.
    EXPECT_GT(row.title.size(), NameOf(row.sender_id).size() + 3);
    EXPECT_EQ(row.picture,
              service_->web_url() + "picture/" + std::to_string(row.sender_id) + ".png");
    EXPECT_EQ(row.object_type, "stream");
    EXPECT_EQ(row.icon, service_->web_url() + "icons/stream.png");
    // The object is a story of the data set, and the link its page on the web site.
    EXPECT_EQ(ReadText("SELECT 1 FROM stories WHERE post_id = ?", row.object_id), "1");
    // The id joins the owner and the story with "_". For "7_1" the cut is 1, which gives
    // "www/7/posts/1".
    const size_t cut = row.object_id.find('_');
    EXPECT_EQ(row.link, service_->web_url() + "www/" + row.object_id.substr(0, cut) + "/posts/" +
                            row.object_id.substr(cut + 1));
  }
  const std::string page = kerv::OffUiThread([&] { return kerv::HttpGetBody(rows[0].link); });
  EXPECT_NE(page.find("data-post=\"" + rows[0].object_id + "\""), std::string::npos)
      << "the link opens the story: " << page;

  // After a mark only the newer ones; the locale as given, also when empty.
  const std::vector<NotificationItem> newer = Notifications(rows[2].updated, "");
  // The mark is the time of the third row, and the query asks for strictly later ones, so that row
  // is left out itself. Exactly two rows also requires the second to be newer than the third.
  ASSERT_EQ(newer.size(), 2U);
  EXPECT_EQ(newer[0], rows[0]);
  EXPECT_EQ(newer[1], rows[1]);
  EXPECT_EQ(kerv::WebRequestLog(*service_).Requests("/fql").back()["query"]["locale"].asString(),
            "");
}

TEST_F(NotificationsOnLocalService, TheCommentCountOfAStoryFollowsItsComments) {
  const std::string post =
      ReadText("SELECT post_id FROM stories ORDER BY created_time DESC LIMIT 1");
  ASSERT_FALSE(post.empty());
  // The count is taken relative to this start, since the story may already have comments.
  const int before = CommentCount(post);
  // Also catches the -99 of a failed query, which would otherwise be compared as if it were a
  // count.
  ASSERT_GE(before, 0);

  const std::string graph = service_->web_url();
  ASSERT_EQ(GraphCall("POST", graph + post + "/comments", "message=Nice&access_token=" + token_),
            200);
  EXPECT_EQ(CommentCount(post), before + 1);
  // ReadText has room for one bound value, the story, so the user's own id is joined to the SQL
  // text.
  const std::string comment =
      ReadText("SELECT comment_id FROM comments WHERE post_id = ? AND fromid = " + Me(), post);
  ASSERT_FALSE(comment.empty());
  ASSERT_EQ(GraphCall("DELETE", graph + comment + "?access_token=" + token_), 200);
  EXPECT_EQ(CommentCount(post), before);
  // The second DELETE of the same comment finds nothing, which shows that the first one really
  // removed it.
  EXPECT_EQ(GraphCall("DELETE", graph + comment + "?access_token=" + token_), 404);
  EXPECT_EQ(CommentCount("1_999999"), -99) << "no story: no rows";
}

TEST(NotificationsWhileSignedIn, AUserOfTheServiceGetsANewNotificationEverySoOften) {
  kerv::EnsureQtApp();
  // Declared before the service, so it is destroyed after it: the folder must outlast the process
  // that keeps its data there.
  testing_support::TempDir dir;
  // A service of its own, as the added notifications would upset the exact count of eight on the
  // shared one.
  LocalService service(
      dir.path() / "service",
      {.half = LocalService::Half::kWebOnly, .peers = false, .notify_every_seconds = 1});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  const kerv::ScopedLocalServiceSettings settings(service);
  const std::string token = kerv::DemoAccessToken(service);
  ASSERT_FALSE(token.empty());
  kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
  const int64_t start = std::time(nullptr);

  // Kept outside the lambda so that the reply which ended the wait is still there for the checks.
  std::vector<NotificationItem> rows;
  // Used as the condition of the wait, so each round sends a whole request. It holds once there
  // are nine rows, the eight of the demo account and a new one.
  const auto ask = [&] {
    const auto [status, body] = Fetch(MakeFqlUrl(NotificationMultiquery(0), "en_US"));
    rows = ReadNotificationRows(body).value_or(std::vector<NotificationItem>{});
    return rows.size() > 8;  // each question also keeps the user signed in
  };
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(ask, 20s)) << rows.size();
  // A reference into rows: it stays valid only as long as ask is not called again, because that
  // replaces the list.
  const NotificationItem& fresh = rows.front();
  EXPECT_GE(fresh.updated, start) << "the new one comes first";
  EXPECT_TRUE(fresh.link.starts_with(service.web_url() + "www/")) << fresh.link;
  EXPECT_FALSE(fresh.title.empty());
  kerv::FBUserConfigInfo::Instance().ClearAccessToken();
}

}  // namespace
}  // namespace jwtalk
