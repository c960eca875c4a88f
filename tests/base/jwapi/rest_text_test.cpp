/*
 * Checks the text side of the REST calls: signing and form-encoding parameters, two URL encodings
 * with different rules, masking secrets in free text, and refusing JSON that is nested too deeply.
 * The string tests compare whole results, so a change in entry order, separators or the letter
 * case of an escape fails them. No state passes from one test to another.
 */
#include "base/hex_digest.h"
#include "base/jwapi/json_text.h"
#include "base/jwapi/rest_signing.h"
#include "base/jwapi/secret_redaction.h"
#include "base/jwapi/url_codec.h"

#include <gtest/gtest.h>

namespace jwapi {
namespace {

TEST(RestSigning, SignsValuesAsTheyAreAndSendsThemFormEncoded) {
  RestParams params = {{"method", "status.set"}, {"status", "a b"}};
  // Entries are joined in name order as name=value with nothing between them, and the secret goes
  // last. The space in "a b" stays raw here and becomes "+" only in the body sent below.
  EXPECT_EQ(RestSignatureBase(params, "S"), "method=status.setstatus=a bS");
  SignRestParams(params, "S");
  // The digest covers the parameters as they were before sig was added. It is stored in the same
  // map, so RestFormBody sends it like any other entry, sorted between method and status.
  EXPECT_EQ(params.at("sig"),
            jwbase::HexDigest(jwbase::DigestKind::kMd5, "method=status.setstatus=a bS"));
  EXPECT_EQ(RestFormBody(params), "method=status.set&sig=" + params.at("sig") + "&status=a+b");
}

TEST(RestSigning, PutsNothingBetweenEntriesAndKeepsNamesUnencoded) {
  EXPECT_EQ(RestSignatureBase({{"b", "2"}, {"a", "1"}}, "S"), "a=1b=2S");
  // Only values are encoded: the space in the name "x y" stays, while "&" and "=" inside a value
  // must become %26 and %3D or they would split the entry.
  EXPECT_EQ(RestFormBody({{"x y", "1&2=3"}, {"k", "\xe4\xbd\xa0"}}), "k=%E4%BD%A0&x y=1%262%3D3");
  EXPECT_EQ(RestFormBody({}), "");
}

TEST(UrlCodec, FormAndQueryEncodingsKeepTheirOwnCharacterSets) {
  EXPECT_EQ(UrlEncodeString("aZ09-_.!~*'() /:%\n"), "aZ09-_.!~*'()+%2F%3A%25%0A");
  // Unlike the form encoding above, a space becomes %20 instead of "+", and hex digits are lower
  // case, as in %2f against %2F.
  EXPECT_EQ(UrlEncodeQueryValue("AB|c d+e/f\x7f~!*"), "AB%7cc%20d%2be%2ff%7f~!*");
  EXPECT_EQ(UrlEncodeQueryValue("\"`#$%&,:;<=>?@[\\]^{}"),
            "%22%60%23%24%25%26%2c%3a%3b%3c%3d%3e%3f%40%5b%5c%5d%5e%7b%7d");
}

// A value is masked only when its whole name is a secret one: password is hidden but old_password
// is not, sig is but mysig and sig_version are not. The mask is three stars whatever the length of
// the value, and an empty or absent value adds none.
TEST(RedactSecrets, HidesEverySecretValueAndNothingElse) {
  struct Case {
    const char* text;
    const char* redacted;
  };
  const Case cases[] = {
      {"https://g.example/me?access_token=T0K&x=1", "https://g.example/me?access_token=***&x=1"},
      {"client_id=1&client_secret=S3&scope=", "client_id=***&client_secret=***&scope="},
      {"/molvat_api/session_key?oauth_token=abc", "/molvat_api/session_key?oauth_token=***"},
      {"?fb_exchange_token=abc#frag", "?fb_exchange_token=***#frag"},
      {"api_key=K&session_key=SK&sig=00ff&v=1.0", "api_key=***&session_key=***&sig=***&v=1.0"},
      {"user=u&password=p", "user=u&password=***"},
      {"old_password=p&mysig=1", "old_password=p&mysig=1"},
      {"no secrets here", "no secrets here"},
      // Inside an encoded address: the encoded "&" ends the value.
      {"next=https%3A%2F%2Fh%2Fp%3Faccess_token%3DT0K%26x%3D1",
       "next=https%3A%2F%2Fh%2Fp%3Faccess_token%3D***%26x%3D1"},
      // A REST error reply echoes the request in XML and in JSON.
      {"<arg><key>method</key><value>auth.x</value></arg><arg><key>session_key</key>\n"
       "  <value>SK</value></arg>",
       "<arg><key>method</key><value>auth.x</value></arg><arg><key>session_key</key>\n"
       "  <value>***</value></arg>"},
      {"[{\"key\":\"method\",\"value\":\"m\"},{\"key\": \"sig\", \"value\": \"00ff\"}]",
       "[{\"key\":\"method\",\"value\":\"m\"},{\"key\": \"sig\", \"value\": \"***\"}]"},
      {"<auth_getSession_response><session_key>SK</session_key><uid>7</uid>",
       "<auth_getSession_response><session_key>***</session_key><uid>7</uid>"},
      {"{\"access_token\":\"T0K\",\"expires\":5}", "{\"access_token\":\"***\",\"expires\":5}"},
      {"{\"password\" : \"a\\\"b\", \"client_id\": 4711}",
       "{\"password\" : \"***\", \"client_id\": ***}"},
      // Cut short by a log line's limit: masked to the end.
      {"<session_key>SK12", "<session_key>***"},
      {"{\"access_token\":\"T0", "{\"access_token\":\"***"},
      {"{\"mysig\":\"1\",\"sig_version\":\"2\"}<old_password>p</old_password>",
       "{\"mysig\":\"1\",\"sig_version\":\"2\"}<old_password>p</old_password>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RedactSecrets(c.text), c.redacted);
  }
}

TEST(JsonText, AReplyNestedDeeperThanTheLimitIsNoJsonAndThrowsNothing) {
  // Even levels open an array and odd ones an object, and the closing loop runs backwards so that
  // each bracket meets its partner: depth 3 gives [{"a":[0]}].
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
      text += i % 2 == 0 ? "[" : "{\"a\":";
    }
    text += "0";
    for (int i = depth - 1; i >= 0; --i) {
      text += i % 2 == 0 ? "]" : "}";
    }
    return text;
  };
  Json::Value value;
  EXPECT_TRUE(ParseJsonText(nested(kJsonNestingLimit), value));
  EXPECT_FALSE(value.isNull());
  for (const int depth : {kJsonNestingLimit + 1, 1001, 100000}) {
    SCOPED_TRACE(depth);
    // Both variables start with the opposite of the expected outcome, so the checks pass only if
    // the call itself returns false and clears the value.
    value = Json::Value(1);
    bool parsed = true;
    EXPECT_NO_THROW(parsed = ParseJsonText(nested(depth), value));
    EXPECT_FALSE(parsed);
    EXPECT_TRUE(value.isNull());
  }
}

}  // namespace
}  // namespace jwapi
