// What the log-in panel reads from each finished address of the OAuth dialog.

#include "mainwnd/login_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// Feeds finished addresses to ReadLoginUrl together with the site's host and compares what comes
// back: the usage reports in order, the two flags and the token, if any. The table covers one kind
// of address per row, including near misses that must give nothing. A second test searches the
// report values for a secret placed in different parts of the address. The last one checks the
// parameter lookup and the encoding by themselves.
constexpr char kHost[] = "www.social.example";
const std::string kSite = std::string("https://") + kHost;

// The third member tells a text value from a number, so a report with the right key and value but
// the wrong kind still fails.
LoginUsageStep Text(const std::string& key, const std::string& value) {
  return {key, value, false};
}
LoginUsageStep Number(const std::string& key, int value) {
  return {key, std::to_string(value), true};
}

struct Case {
  const char* name;
  std::string url;
  std::vector<LoginUsageStep> reports;
  // Rows that stop after their reports expect neither flag set and no token at all, which is not
  // the same as an empty token.
  bool drop_focus = false;
  bool cancel = false;
  std::optional<std::string> token;
};

TEST(LoginUrl, EachAddressGivesItsReportsAndActions) {
  // Both error_reason and error are present, and the navigation report must carry the value of
  // error, "access_denied". The address after it is cut before its query and then encoded, so
  // "://" becomes "%3A%2F%2F".
  const std::string denied = kSite +
                             "/connect/login_success.html?error_reason=user_denied&error=access_"
                             "denied&error_description=The+user+denied+your+request.";
  const std::vector<Case> cases = {
      {"denial: navigation error, cancel, focus dropped", denied,
       {Text("accessnaverror", "access_denied-https%3A%2F%2Fwww.social.example%2Fconnect%2Flogin_"
                               "success.html"),
        Text("accesstokenerr", "cancel")},
       true, true},
      {"registration page", kSite + "/r.php?next=x", {Text("accesstokenerr", "register")}},
      {"failed password", kSite + "/login.php?login_attempt=1&x=y", {Text("accesstokenerr", "pwd")}},
      {"other error description, encoded",
       kSite + "/dialog/oauth?error_description=Bad thing (x)&z=1",
       {Text("accesstokenerr", "Bad+thing+(x)")}},
      {"log-in button without the dialog", kSite + "/login.php?ret=login",
       {Number("loginbutnooauth", 1)}},
      {"ret=login at the very start is not counted", "ret=login", {}},
      {"read permissions page", kSite + "/dialog/oauth/read", {Number("oauth_read", 1)}},
      {"write permissions page", kSite + "/dialog/oauth/write", {Number("oauth_write", 1)}},
      {"a permissions page with a query is not counted", kSite + "/dialog/oauth/read?a=1", {}},
      {"the redirect gives its token",
       kSite + "/connect/login_success.html#access_token=AAA111&expires_in=7200",
       {Number("accesstoken", 1)}, false, false, "AAA111"},
      {"another parameter before the token does not cut it",
       kSite + "/connect/login_success.html?state=s1#access_token=BBB&expires_in=1",
       {Number("accesstoken", 1)}, false, false, "BBB"},
      {"a token on another page is not taken",
       "https://evil.example/connect/login_success.html#access_token=CCC", {}},
      {"a token on another page of the site is not taken",
       kSite + "/dialog/oauth/read?x=access_token", {}},
      {"a navigation error does not carry the token's fragment",
       kSite + "/connect/login_success.html#error=x&access_token=DDD",
       {Text("accessnaverror", "x-https%3A%2F%2Fwww.social.example%2Fconnect%2Flogin_success.html"),
        Number("accesstoken", 1)},
       false, false, "DDD"},
  };
  // The host passed in stays the same for every row, so a token in an address of another host or
  // another path must come back as no token.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoginUrlReading reading = ReadLoginUrl(c.url, kHost);
    EXPECT_EQ(reading.reports, c.reports);
    EXPECT_EQ(reading.drop_focus, c.drop_focus);
    EXPECT_EQ(reading.cancel, c.cancel);
    EXPECT_EQ(reading.token, c.token);
  }
}

TEST(LoginUrl, NoReportCarriesTheToken) {
  const std::vector<std::string> urls = {
      kSite + "/connect/login_success.html?error=e#access_token=SECRET&x=1",
      // The description ends where the fragment starts.
      kSite + "/dialog/oauth?error_description=Bad#access_token=SECRET",
      // A secret inside the description itself, plain or percent-encoded.
      kSite + "/dialog/oauth?error_description=token access_token=SECRET refused",
      kSite + "/dialog/oauth?error_description=see%3Fclient_secret%3DSECRET%26x",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    const LoginUrlReading reading = ReadLoginUrl(url, kHost);
    // An address without reports would let the loop below pass without checking anything.
    EXPECT_FALSE(reading.reports.empty());
    for (const LoginUsageStep& step : reading.reports) {
      EXPECT_EQ(step.value.find("SECRET"), std::string::npos) << step.key << "=" << step.value;
    }
  }
  // Checks the exact value too: the description is kept up to the "#", not dropped as a whole.
  EXPECT_EQ(ReadLoginUrl(kSite + "/dialog/oauth?error_description=Bad#access_token=SECRET", kHost)
                .reports,
            std::vector<LoginUsageStep>{Text("accesstokenerr", "Bad")});
}

TEST(LoginUrl, ParametersAndEncoding) {
  EXPECT_EQ(LoginUrlParam("a=1&b=2", "b"), "2");
  EXPECT_EQ(LoginUrlParam("a=1&b=2", "c"), "");
  // The name starts after the "?", so "x" does not become part of it.
  EXPECT_EQ(LoginUrlParam("x?error=e", "error"), "e");
  // A space becomes "+", the slash is escaped, and é gives one escape for each of its two UTF-8
  // bytes, C3 and A9.
  EXPECT_EQ(ReportUrlEncode("a-_.!~*'() /é"), "a-_.!~*'()+%2F%C3%A9");
}

}  // namespace
}  // namespace jwtalk
