/*
 * Builds the client's side of two SASL log-ins and picks the session ticket out of the server's
 * success element. PLAIN sends its credentials in the first element, while the token mechanism
 * opens with an auth element without a body and sends them in answer to the challenge. Success is
 * handled in the shared base class.
 */
#include "talk/sasl_mechanisms.h"

#include "net/base64.h"
#include "net/xml_element.h"
#include "net/xmpp_constants.h"

namespace jwtalk {

namespace {

const net::QName kQnMechanism("", "mechanism");

// A text that holds a secret while a message is built; overwritten before it is freed.
class ScratchBuffer {
 public:
  ScratchBuffer() = default;
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  ~ScratchBuffer() {
    // Writing through volatile keeps the compiler from dropping the loop as a store to memory
    // about to die.
    volatile char* p = text_.data();
    for (std::size_t i = 0; i < text_.size(); ++i) {
      p[i] = 0;
    }
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

std::unique_ptr<net::XmlElement> Auth(const std::string& mechanism) {
  auto auth = std::make_unique<net::XmlElement>(net::kQnSaslAuth);
  auth->SetAttr(kQnMechanism, mechanism);
  return auth;
}

}  // namespace

std::string TicketOfSuccess(const net::XmlElement& success) {
  for (const auto& attr : success.Attrs()) {
    // The namespace only has to be non-empty, and the first match ends the search.
    if (attr.name.LocalPart() == "ticket" && !attr.name.Namespace().empty()) {
      return attr.value;
    }
  }
  return {};
}

void TicketingMechanism::HandleSaslSuccess(const net::XmlElement* success) {
  if (success == nullptr || !when_ticket_) {
    return;
  }
  if (std::string ticket = TicketOfSuccess(*success); !ticket.empty()) {
    when_ticket_(ticket);
  }
}

std::unique_ptr<net::XmlElement> SaslPlainMechanism::StartSaslAuth() {
  auto auth = Auth(GetMechanismName());
  ScratchBuffer message;
  // The 2 is for the NULs: user "bob" and password "pw" make 3 + 2 + 2 = 7 bytes.
  message.text().reserve(user_.size() + password_.size() + 2);
  message.text() += '\0';
  message.text() += user_;
  message.text() += '\0';
  message.text() += password_.Reveal();
  auth->SetBodyText(net::Base64Encode(message.text()));
  return auth;
}

std::unique_ptr<net::XmlElement> SaslFBPFMechanism::StartSaslAuth() {
  return Auth(GetMechanismName());
}

std::unique_ptr<net::XmlElement> SaslFBPFMechanism::HandleSaslChallenge(
    const net::XmlElement* challenge) {
  const auto decoded =
      challenge != nullptr ? net::Base64Decode(challenge->BodyText()) : std::nullopt;
  constexpr std::string_view kNonce = "nonce=";
  const auto at = decoded ? decoded->find(kNonce) : std::string::npos;
  // A null challenge, undecodable Base64 and a text without a nonce all end here, so `decoded`
  // holds a value below.
  if (at == std::string::npos) {
    return std::make_unique<net::XmlElement>(net::kQnSaslAbort);
  }
  // In "v=1&nonce=abc&x=2" `at` is 4, `from` 10 and `to` 13, which gives "abc"; without a closing
  // "&" the nonce runs to the end.
  const auto from = at + kNonce.size();
  const auto to = decoded->find('&', from);
  const std::string nonce = decoded->substr(from, to == std::string::npos ? to : to - from);

  constexpr std::string_view kMethod = "method=auth.xmpp_login";
  constexpr std::string_view kTail = "&call_id=0&v=1.0";
  // In the sum below, 7, 14 and 9 are the lengths of "&nonce=", "&access_token=" and "&api_key=";
  // they must change with those literals.
  ScratchBuffer text;
  // Reserved whole, so that growing never leaves a copy of the token in freed memory.
  text.text().reserve(kMethod.size() + 7 + nonce.size() + 14 + password_.size() + 9 +
                      user_.size() + kTail.size());
  text.text() += kMethod;
  text.text() += "&nonce=" + nonce;
  text.text() += "&access_token=";
  text.text() += password_.Reveal();
  text.text() += "&api_key=" + user_;
  text.text() += kTail;
  auto response = std::make_unique<net::XmlElement>(net::kQnSaslResponse);
  response->SetBodyText(net::Base64Encode(text.text()));
  return response;
}

}  // namespace jwtalk
