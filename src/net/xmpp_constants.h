/*
 * Holds the XML namespaces, the element and attribute names and the iq types that the engine
 * matches input against and builds its output from. A QName pairs a namespace with a local name,
 * so one word used in two namespaces gives two different names. The definitions are inline, so the
 * files that include them share one object for each.
 */
#pragma once

#include "net/qname.h"

#include <string_view>

namespace net {

// Namespaces and names of the XMPP core (RFC 6120) that the engine and the tasks share.
inline constexpr std::string_view kNsClient = "jabber:client";
inline constexpr std::string_view kNsTls = "urn:ietf:params:xml:ns:xmpp-tls";
inline constexpr std::string_view kNsSasl = "urn:ietf:params:xml:ns:xmpp-sasl";
inline constexpr std::string_view kNsBind = "urn:ietf:params:xml:ns:xmpp-bind";
inline constexpr std::string_view kNsSession = "urn:ietf:params:xml:ns:xmpp-session";
inline constexpr std::string_view kNsStanzas = "urn:ietf:params:xml:ns:xmpp-stanzas";
inline constexpr std::string_view kNsStreamErrors = "urn:ietf:params:xml:ns:xmpp-streams";

inline const QName kQnStreamStream(kNsStream, "stream");
inline const QName kQnStreamFeatures(kNsStream, "features");
// Ends the whole stream, whereas kQnError below, with the same local name, sits inside a single
// stanza.
inline const QName kQnStreamError(kNsStream, "error");

inline const QName kQnTlsStartTls(kNsTls, "starttls");
inline const QName kQnTlsRequired(kNsTls, "required");
inline const QName kQnTlsProceed(kNsTls, "proceed");
inline const QName kQnTlsFailure(kNsTls, "failure");

inline const QName kQnSaslMechanisms(kNsSasl, "mechanisms");
inline const QName kQnSaslMechanism(kNsSasl, "mechanism");
inline const QName kQnSaslAuth(kNsSasl, "auth");
inline const QName kQnSaslChallenge(kNsSasl, "challenge");
inline const QName kQnSaslResponse(kNsSasl, "response");
inline const QName kQnSaslAbort(kNsSasl, "abort");
inline const QName kQnSaslSuccess(kNsSasl, "success");
inline const QName kQnSaslFailure(kNsSasl, "failure");

inline const QName kQnBind(kNsBind, "bind");
inline const QName kQnBindResource(kNsBind, "resource");
inline const QName kQnBindJid(kNsBind, "jid");
inline const QName kQnSession(kNsSession, "session");
// Found inside the session feature, it lets the engine skip the session request after binding.
inline const QName kQnSessionOptional(kNsSession, "optional");

inline const QName kQnIq(kNsClient, "iq");
inline const QName kQnMessage(kNsClient, "message");
inline const QName kQnPresence(kNsClient, "presence");
inline const QName kQnError(kNsClient, "error");
inline const QName kQnServiceUnavailable(kNsStanzas, "service-unavailable");

inline const QName kQnId("", "id");
inline const QName kQnType("", "type");
inline const QName kQnTo("", "to");
inline const QName kQnFrom("", "from");
inline const QName kQnVersion("", "version");
// The attribute on the auth element; kQnSaslMechanism is the element in the server's list.
inline const QName kQnMechanismAttr("", "mechanism");
inline const QName kQnXmlLang(kNsXml, "lang");

// The first two ask and the last two answer: the engine replies to an unclaimed get or set, never
// to a result or error.
inline constexpr std::string_view kStrGet = "get";
inline constexpr std::string_view kStrSet = "set";
inline constexpr std::string_view kStrResult = "result";
inline constexpr std::string_view kStrError = "error";

}  // namespace net
