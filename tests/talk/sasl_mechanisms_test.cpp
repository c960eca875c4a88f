/*
 * Tests which SASL mechanism PlainAuth chooses and what the PLAIN and X-FACEBOOK-PLATFORM
 * mechanisms send. Challenge and Decoded handle the base64, so that cases can be written as plain
 * text. The calls follow the order of a login: StartSaslAuth gives the auth element,
 * HandleSaslChallenge gives a response or an abort, and HandleSaslSuccess hands the server's
 * ticket to a callback.
 */
#include "talk/sasl_mechanisms.h"

#include "net/base64.h"
#include "net/xml_element.h"
#include "net/xmpp_constants.h"
#include "talk/plain_auth.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<net::XmlElement> Challenge(const std::string& decoded) {
  auto challenge = std::make_unique<net::XmlElement>(net::kQnSaslChallenge);
  challenge->SetBodyText(net::Base64Encode(decoded));
  return challenge;
}

// Text that does not decode becomes a marker, so a comparison fails with a readable value.
std::string Decoded(const net::XmlElement& element) {
  return net::Base64Decode(element.BodyText()).value_or("<not base64>");
}

TEST(PlainAuth, ChoosesInTheFixedOrderAndOnlyOverAnEncryptedStream) {
  struct Case {
    std::vector<std::string> offered;
    bool encrypted;
    const char* chosen;
  };
  // The server's own order does not count: PLAIN wins from last place, and X-FACEBOOK-PLATFORM
  // beats a DIGEST-MD5 offered after or before it. An offer with no known mechanism gives an empty
  // string, and so does the unencrypted case, even though allow_plain is true.
  const Case cases[] = {
      {{"DIGEST-MD5", "X-FACEBOOK-PLATFORM", "PLAIN"}, true, "PLAIN"},
      {{"X-FACEBOOK-PLATFORM", "DIGEST-MD5"}, true, "X-FACEBOOK-PLATFORM"},
      {{"DIGEST-MD5"}, true, "DIGEST-MD5"},
      {{"SCRAM-SHA-1"}, true, ""},
      {{"PLAIN", "X-FACEBOOK-PLATFORM"}, false, ""},  // credentials never in the clear
  };
  jwtalk::PlainAuth auth("me", net::CryptString("pw"), /*allow_plain=*/true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(auth.ChooseBestSaslMechanism(c.offered, c.encrypted), c.chosen);
  }
  // Choosing and creating are separate steps. DIGEST-MD5 can be chosen, but creating it gives
  // null, so a caller has to expect that.
  EXPECT_EQ(auth.CreateSaslMechanism("DIGEST-MD5"), nullptr);
  EXPECT_EQ(auth.CreateSaslMechanism("PLAIN")->GetMechanismName(), "PLAIN");
}

TEST(SaslPlainMechanism, SendsAnEmptyAuthorisationIdentity) {
  for (const std::string user : {"ann", ""}) {
    jwtalk::SaslPlainMechanism plain(user, net::CryptString("s3cret"));
    const auto auth = plain.StartSaslAuth();
    EXPECT_EQ(auth->Name(), net::kQnSaslAuth);
    EXPECT_EQ(auth->Attr(net::QName("", "mechanism")), "PLAIN");
    // The message is an empty authorisation identity, a zero byte, the user, a zero byte and the
    // password. The zero bytes are built with a count because a string made from a literal would
    // end at the first one.
    EXPECT_EQ(Decoded(*auth), std::string(1, '\0') + user + std::string(1, '\0') + "s3cret");
    // PLAIN says everything in its first message, so a challenge of whatever content is answered
    // with an abort.
    EXPECT_EQ(plain.HandleSaslChallenge(Challenge("x").get())->Name(), net::kQnSaslAbort);
  }
}

TEST(SaslFBPFMechanism, AnswersTheNonceWithTheTokenAndTheApiKey) {
  struct Case {
    const char* challenge;
    const char* nonce;
  };
  // The nonce runs to the next ampersand or to the end of the text: the first case stops before
  // "&x=y", the second has nothing after it. An empty nonce counts as present and is answered.
  const Case cases[] = {
      {"version=1&method=auth.xmpp_login&nonce=AB12cd&x=y", "AB12cd"},
      {"version=1&method=auth.xmpp_login&nonce=last-one", "last-one"},
      {"nonce=", ""},
  };
  jwtalk::SaslFBPFMechanism mechanism("api-key-7", net::CryptString("token-42"));
  const auto auth = mechanism.StartSaslAuth();
  EXPECT_EQ(auth->Attr(net::QName("", "mechanism")), "X-FACEBOOK-PLATFORM");
  EXPECT_FALSE(auth->HasChildren());
  // One mechanism object answers the three challenges in turn, and call_id stays 0 throughout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenge);
    const auto response = mechanism.HandleSaslChallenge(Challenge(c.challenge).get());
    ASSERT_EQ(response->Name(), net::kQnSaslResponse);
    EXPECT_EQ(Decoded(*response), std::string("method=auth.xmpp_login&nonce=") + c.nonce +
                                      "&access_token=token-42&api_key=api-key-7&call_id=0&v=1.0");
  }
}

// A missing nonce, an empty challenge and a body that is not base64 all end in an abort, not in a
// response with an empty nonce.
TEST(SaslFBPFMechanism, AbortsAChallengeWithoutANonce) {
  jwtalk::SaslFBPFMechanism mechanism("key", net::CryptString("token"));
  for (const char* text : {"version=1&method=auth.xmpp_login", ""}) {
    EXPECT_EQ(mechanism.HandleSaslChallenge(Challenge(text).get())->Name(), net::kQnSaslAbort);
  }
  auto not_base64 = std::make_unique<net::XmlElement>(net::kQnSaslChallenge);
  not_base64->SetBodyText("!!!");
  EXPECT_EQ(mechanism.HandleSaslChallenge(not_base64.get())->Name(), net::kQnSaslAbort);
}

TEST(SaslMechanisms, TakeTheTicketFromTheParsedSuccessElement) {
  struct Case {
    const char* success;
    const char* ticket;
  };
  // The ticket attribute is matched by its namespace and not by its prefix or bare name, so the
  // unqualified one in the last case is ignored.
  const Case cases[] = {
      {"<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl' xmlns:jw='urn:jw' "
       "jw:ticket='u$k$1700000000$sig'/>",
       "u$k$1700000000$sig"},
      {"<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>", ""},
      {"<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl' ticket='unqualified'/>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.success);
    const auto success = net::XmlElement::ForStr(c.success);
    ASSERT_TRUE(success);
    std::vector<std::string> tickets;
    jwtalk::SaslPlainMechanism plain("u", net::CryptString("p"),
                                     [&](const std::string& t) { tickets.push_back(t); });
    plain.HandleSaslSuccess(success.get());
    // No callback and a callback with an empty string both pass where no ticket is expected, so
    // the test leaves open which of them happens.
    EXPECT_EQ(tickets.empty() ? "" : tickets[0], std::string(c.ticket));
  }
}

}  // namespace
