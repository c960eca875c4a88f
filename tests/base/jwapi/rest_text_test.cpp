#include "base/hex_digest.h"
#include "base/jwapi/rest_signing.h"
#include "base/jwapi/secret_redaction.h"
#include "base/jwapi/url_codec.h"

#include <gtest/gtest.h>

namespace jwapi {
namespace {

TEST(RestSigning, SignsValuesAsTheyAreAndSendsThemFormEncoded) {
  RestParams params = {{"method", "status.set"}, {"status", "a b"}};
  EXPECT_EQ(RestSignatureBase(params, "S"), "method=status.setstatus=a bS");
  SignRestParams(params, "S");
  EXPECT_EQ(params.at("sig"),
            jwbase::HexDigest(jwbase::DigestKind::kMd5, "method=status.setstatus=a bS"));
  EXPECT_EQ(RestFormBody(params), "method=status.set&sig=" + params.at("sig") + "&status=a+b");
}

TEST(RestSigning, PutsNothingBetweenEntriesAndKeepsNamesUnencoded) {
  EXPECT_EQ(RestSignatureBase({{"b", "2"}, {"a", "1"}}, "S"), "a=1b=2S");
  EXPECT_EQ(RestFormBody({{"x y", "1&2=3"}, {"k", "\xe4\xbd\xa0"}}), "k=%E4%BD%A0&x y=1%262%3D3");
  EXPECT_EQ(RestFormBody({}), "");
}

TEST(UrlCodec, FormAndQueryEncodingsKeepTheirOwnCharacterSets) {
  EXPECT_EQ(UrlEncodeString("aZ09-_.!~*'() /:%\n"), "aZ09-_.!~*'()+%2F%3A%25%0A");
  EXPECT_EQ(UrlEncodeQueryValue("AB|c d+e/f\x7f~!*"), "AB%7cc%20d%2be%2ff%7f~!*");
  EXPECT_EQ(UrlEncodeQueryValue("\"`#$%&,:;<=>?@[\\]^{}"),
            "%22%60%23%24%25%26%2c%3a%3b%3c%3d%3e%3f%40%5b%5c%5d%5e%7b%7d");
}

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RedactSecrets(c.text), c.redacted);
  }
}

}  // namespace
}  // namespace jwapi
