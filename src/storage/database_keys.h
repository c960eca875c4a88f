#pragma once

#include <string>

namespace jwtalk {

// The passphrases of the encrypted databases. Earlier versions built them into the program;
// those values stay the defaults so that existing files still open, and the application
// settings may replace them ("db.commondata-key", "db.common-key"). No key is ever logged.
// UI thread (they read the application store), or before any account signs in.

// "commondata.db", the saved accounts.
[[nodiscard]] std::string CommonDataDbKey();
// "common.db", the accounts of earlier versions.
[[nodiscard]] std::string CommonDbKey();
// The account database and the feed database of one account: the uid, then CommonDbKey().
[[nodiscard]] std::string AccountDbKey(const std::string& uid);

}  // namespace jwtalk
