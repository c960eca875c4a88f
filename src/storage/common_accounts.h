#pragma once

#include "base/secret_string.h"

#include <QDateTime>
#include <QImage>

#include <string>
#include <vector>

namespace jwtalk {

class UserAccountStore;
struct UserAccountInfo;

// The log-in settings of one account, built when it starts and kept while it is signed in.
struct LoginInfo {
  std::string name;               // the log-in name; it also names the account's log-in lock
  std::string jid;                // the chat address; its node is the user id
  jwbase::SecretString password;  // plain password; only from the old store, never written
  QImage head_image;
  QDateTime logintime;
  jwbase::SecretString pwdmd5;  // lower-case hex MD5 of the password
  int pwdlength = 0;
  bool remember = false;  // after sign-on the account goes into the saved-account store
  bool autologin = true;
  bool savepwd = true;
  int show = 5;  // presence after sign-on when the own record has none: online

  // No name, or neither a password nor its digest: nothing to log in with.
  [[nodiscard]] bool IsEmpty() const {
    return name.empty() || (password.empty() && pwdmd5.empty());
  }
};

// The saved-account record of a panel record: uid from the jid, and the digest and length of
// the plain password when there is one, else the record's own.
[[nodiscard]] UserAccountInfo ToUserAccountInfo(const LoginInfo& login, const std::string& product);
// The reverse; the plain password stays empty.
[[nodiscard]] LoginInfo ToLoginInfo(const UserAccountInfo& account);

// The old account store "common.db" of earlier versions (plain passwords). A call with a
// folder remembers the path of "common.db" in it; an empty folder answers the remembered path.
std::string CommonDbPath(const std::string& folder);
// Opens the old store in the folder and creates its table.
void OpenCommonDb(const std::string& folder);
// Every old account, latest log-in first.
void LoadCommonAccounts(std::vector<LoginInfo>& out);

// Moves the accounts of "common.db" into the saved-account store once, while the store holds
// no account of "jwtalk": converts a scrambled old file first, adds every account, and blanks
// each plain password of the old file once the keyring has answered that it took its digest.
// True when it ran.
bool MigrateCommonAccounts(UserAccountStore& store);

}  // namespace jwtalk
