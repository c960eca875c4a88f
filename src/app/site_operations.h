#pragma once

#include "base/secret_string.h"
#include "net/jid.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace jwapi {
class RestClient;
}  // namespace jwapi

namespace jwtalk {

// "@" + chat domain + "/": what a full JID puts around the chat domain.
[[nodiscard]] std::string ChatDomainSuffix();

// prefix + chat domain + suffix; "@conference." and "" give the group-chat service's domain part.
[[nodiscard]] std::string JoinWithChatDomain(const std::string& prefix, const std::string& suffix);

// The form encoding of every byte: a space is "+"; letters, digits and "!()*,-./_~" stay; every
// other byte is "%" and two upper-case hexadecimal digits.
[[nodiscard]] std::string UrlEncodeForm(std::string_view text);

// Whether a room shows an unread count instead of a notice per message: the application
// setting "muc.ismsgnumb-" + the room's JID; false when it was never set.
[[nodiscard]] bool IsRoomCountOnly(const std::string& room_jid);

// Opens an http or https address in the system's web browser; false for any other address
// (a file, a program's scheme) or when no browser takes it.
bool OpenWebPage(const std::string& address);

// Opens the profile page of the signed-in user (the node of `own_jid`) in the system's web
// browser; false when the page has no web address or no browser takes it.
bool OpenOwnProfile(const net::Jid& own_jid);

// Gives the REST client what a log-in needs, in this order: the account name with the password
// digest when the account keeps only that, else with the password (from which the client
// computes the digest); then the endpoints, the version, the API key and the secret of the
// service settings. Its form posts go through the program's HTTP form POST.
void SetupRestClient(jwapi::RestClient& rest, const std::string& user,
                     const jwbase::SecretString& password_digest,
                     const jwbase::SecretString& password);

}  // namespace jwtalk
