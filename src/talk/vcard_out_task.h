#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "talk/client_task.h"
#include "talk/roster.h"

#include <string>

namespace jwtalk {

// Reads one user's vCard (pump data of request 4) and reports it as a Roster: jid, name,
// photo, status, vip and rich status. Only the queried user (or, for the own vCard, the own
// account) may answer; an error answer, or none in time, reports a Roster with the jid alone.
// Talk thread; created per request.
class vCardOutTask final : public RequestTask {
 public:
  explicit vCardOutTask(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_SINGLE) {}

  void MakeRequest(const net::Jid& jid);
  bool HandleStanza(const net::XmlElement* stanza) override;

  sigslot::signal1<const Roster&> SignalVcard;

 protected:

 private:
  [[nodiscard]] bool IsAnswer(const net::XmlElement& stanza);

  net::Jid queried_;
};

// The vCard result of an answer. `status` texts above 420 bytes are cut at a character start.
[[nodiscard]] Roster ParseVcardResult(const net::XmlElement& iq);
// The first bytes of `text`, at most `limit`, cut before a UTF-8 continuation byte.
[[nodiscard]] std::string CutAtCharacterStart(const std::string& text, std::size_t limit);

}  // namespace jwtalk
