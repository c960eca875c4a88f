/*
 * Default behaviour for a mechanism that overrides nothing here: it opens with an empty auth
 * element, gives up at a challenge and ignores the verdict.
 */
#include "net/sasl_mechanism.h"

#include "net/xmpp_constants.h"

namespace net {

std::unique_ptr<XmlElement> SaslMechanism::StartSaslAuth() {
  return std::make_unique<XmlElement>(kQnSaslAuth);
}

std::unique_ptr<XmlElement> SaslMechanism::HandleSaslChallenge(const XmlElement*) {
  return std::make_unique<XmlElement>(kQnSaslAbort);
}

void SaslMechanism::HandleSaslSuccess(const XmlElement*) {}

void SaslMechanism::HandleSaslFailure(const XmlElement*) {}

}  // namespace net
