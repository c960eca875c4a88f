#pragma once

#include "net/file_share_manifest.h"
#include "net/nice_stream.h"
#include "net/qname.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net {

class XmlElement;

inline constexpr std::string_view kNsJingle = "urn:xmpp:jingle:1";
inline constexpr std::string_view kNsJingleErrors = "urn:xmpp:jingle:errors:1";
inline constexpr std::string_view kNsJingleIceUdp = "urn:xmpp:jingle:transports:ice-udp:1";
inline constexpr std::string_view kNsFileShare = "jw:talk/fileshare";

// The ICE side of a session: the credentials and the candidates known when it was sent.
struct IceTransport {
  std::string ufrag;
  std::string password;
  std::vector<IceCandidate> candidates;
};

// One Jingle action of a file-share session (session-initiate, session-accept,
// session-terminate, transport-info), as carried in an iq of type "set".
struct JingleAction {
  std::string action;
  std::string sid;
  std::string initiator;  // session-initiate only
  // session-initiate: what is offered, with the offer's key and number.
  FileShareManifest manifest;
  std::string key;
  uint32_t number = 0;
  std::optional<IceTransport> transport;
  std::string reason;  // session-terminate: "success", "cancel", "decline", ...

  // The "jingle" element; nullopt when it is not a well-formed action of a file share.
  static std::optional<JingleAction> FromXml(const XmlElement& jingle);
  [[nodiscard]] std::unique_ptr<XmlElement> ToXml() const;
};

inline const QName kQnJingle(kNsJingle, "jingle");

}  // namespace net
