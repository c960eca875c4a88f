#pragma once

#include "net/xml_element.h"

#include <memory>
#include <string>
#include <vector>

namespace net {

// One SASL mechanism of a log-in: builds the elements that the engine sends and hears of the
// server's answers. Talk thread (the engine's thread).
class SaslMechanism {
 public:
  virtual ~SaslMechanism() = default;
  [[nodiscard]] virtual std::string GetMechanismName() = 0;
  // The first element to send: by default a bare "auth" element.
  [[nodiscard]] virtual std::unique_ptr<XmlElement> StartSaslAuth();
  // The answer to a "challenge": by default "abort".
  [[nodiscard]] virtual std::unique_ptr<XmlElement> HandleSaslChallenge(
      const XmlElement* challenge);
  virtual void HandleSaslSuccess(const XmlElement* success);
  virtual void HandleSaslFailure(const XmlElement* failure);
};

// Chooses and creates the mechanisms of a log-in.
class SaslHandler {
 public:
  virtual ~SaslHandler() = default;
  // One of the offered names, or "" when none fits. `encrypted`: the stream runs over TLS.
  [[nodiscard]] virtual std::string ChooseBestSaslMechanism(
      const std::vector<std::string>& mechanisms, bool encrypted) = 0;
  // A new mechanism object, or null for a name this handler does not implement.
  [[nodiscard]] virtual std::unique_ptr<SaslMechanism> CreateSaslMechanism(
      const std::string& mechanism) = 0;
};

}  // namespace net
