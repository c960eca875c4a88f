#pragma once

#include <string>

namespace jwbase {
class StatTool;
}

namespace jwtalk {

// The usage report of a log-in that starts for `uid` (a bare JID or a plain uid): the account
// ("logonaccount", the uid without "@" + chat domain) and "logon" = 1.
void ReportLogonStart(jwbase::StatTool& stat, const std::string& uid);

// The usage report of a sign-on: "chatloginsuccess" counted once more and the signed-on JID,
// form-URL-encoded, as "loginid".
void ReportSignOn(jwbase::StatTool& stat, const std::string& jid);

}  // namespace jwtalk
