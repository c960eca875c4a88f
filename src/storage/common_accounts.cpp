/*
 * Reads the old account store and moves its accounts into the saved-account store. The path must
 * be remembered first, by CommonDbPath or OpenCommonDb with a folder, because loading and
 * migration ask for it with an empty one. Migration turns each row into a LoginInfo, then into a
 * UserAccountInfo carrying a digest instead of the plain password. Each database step opens its
 * own connection.
 */
#include "storage/common_accounts.h"

#include "base/hex_digest.h"
#include "db/database.h"
#include "net/jid.h"
#include "storage/account_db.h"
#include "storage/database_keys.h"
#include "storage/db_attempts.h"
#include "storage/framework_time.h"
#include "storage/jid_convert.h"
#include "storage/user_account_store.h"

#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <functional>

namespace jwtalk {
namespace {

std::string& RememberedCommonDbPath() {
  static std::string path;  // UI thread only, like the rest of the account stores
  return path;
}

// The old file keeps no password in the clear once the new store's keyring took its digest.
void BlankOldPassword(const std::string& path, const std::string& jid) {
  RunDbOnce("common database update error:", [&] {
    SQLite::Database db = db::OpenDatabase(path, CommonDbKey());
    // Only the password is emptied; the row stays, and a later load reads it as an account without
    // a saved password.
    SQLite::Statement blank(db, "UPDATE account SET passwd='' WHERE jid=?");
    blank.bind(1, jid);
    blank.exec();
  });
}

}  // namespace

UserAccountInfo ToUserAccountInfo(const LoginInfo& login, const std::string& product) {
  UserAccountInfo account;
  account.product = product;
  account.name = login.name;
  account.uid = net::Jid(login.jid).node();
  // A plain password wins over a digest already in the record. The length is taken from the same
  // text, in bytes, so digest and length always belong together.
  if (!login.password.empty()) {
    account.pwdmd5 =
        jwbase::SecretString(jwbase::HexDigest(jwbase::DigestKind::kMd5, login.password.Reveal()));
    account.pwdlength = static_cast<int>(login.password.Reveal().size());
  } else {
    account.pwdmd5 = login.pwdmd5;
    account.pwdlength = login.pwdlength;
  }
  account.show = login.show;
  account.logintime = login.logintime;
  account.autologin = login.autologin;
  account.savepwd = login.savepwd;
  account.head_image = login.head_image;
  return account;
}

LoginInfo ToLoginInfo(const UserAccountInfo& account) {
  LoginInfo login;
  login.name = account.name;
  // The saved record holds only the uid, so the address is built anew; a resource in the original
  // jid does not survive the round trip.
  login.jid = UidToJidText(account.uid);
  login.head_image = account.head_image;
  login.logintime = account.logintime;
  login.pwdmd5 = account.pwdmd5;
  login.pwdlength = account.pwdlength;
  login.autologin = account.autologin;
  login.savepwd = account.savepwd;
  login.show = account.show;
  return login;
}

std::string CommonDbPath(const std::string& folder) {
  if (!folder.empty()) {
    RememberedCommonDbPath() = (std::filesystem::path(folder) / "common.db").string();
  }
  return RememberedCommonDbPath();
}

void OpenCommonDb(const std::string& folder) {
  const std::string path = CommonDbPath(folder);
  RunDbOnce("common database create error:", [&] {
    SQLite::Database db = db::OpenDatabase(path, CommonDbKey());
    db.exec(
        "CREATE TABLE IF NOT EXISTS account(jid TEXT PRIMARY KEY, name TEXT UNIQUE, passwd "
        "TEXT, autologin INTEGER,show INTEGER, img BLOB, logintime INTEGER);");
  });
}

void LoadCommonAccounts(std::vector<LoginInfo>& out) {
  RunDbAttempts("common database read error:", [&] {
    SQLite::Database db = db::OpenDatabase(CommonDbPath(""), CommonDbKey());
    SQLite::Statement query(db,
                            "SELECT name,passwd,autologin,show,img,logintime,jid FROM account "
                            "ORDER BY logintime DESC");
    // Rows are gathered here and appended only after the whole read succeeded. Otherwise an
    // attempt that failed midway and was repeated would leave duplicates in the caller's list.
    std::vector<LoginInfo> rows;
    while (query.executeStep()) {
      LoginInfo login;
      login.name = query.getColumn(0).getString();
      login.password = jwbase::SecretString(query.getColumn(1).getString());
      // The table has no column for this choice, so a stored password stands for it.
      login.savepwd = !login.password.empty();
      login.autologin = query.getColumn(2).getInt() != 0;
      login.show = query.getColumn(3).getInt();
      const SQLite::Column image = query.getColumn(4);
      // The image is decoded before the next step of the query, which would invalidate the blob's
      // memory.
      login.head_image =
          QImage::fromData(static_cast<const uchar*>(image.getBlob()), image.getBytes());
      login.logintime = FromFrameworkTimeCount(query.getColumn(5).getInt64());
      login.jid = query.getColumn(6).getString();
      rows.push_back(std::move(login));
    }
    out.insert(out.end(), rows.begin(), rows.end());
  });
}

bool MigrateCommonAccounts(UserAccountStore& store) {
  const std::string path = CommonDbPath("");
  std::error_code ec;
  // An account already in the new store marks the migration as done. With the error code, a
  // failing file check counts as no file instead of throwing.
  if (path.empty() || !std::filesystem::exists(path, ec) || store.Count("jwtalk") != 0) {
    return false;
  }
  // This has to come before loading, which opens the file with the key and could not read
  // scrambled content.
  if (IsScrambledDb(path)) {
    (void)ConvertScrambledDb(path, CommonDbKey());
  }
  std::vector<LoginInfo> accounts;
  LoadCommonAccounts(accounts);
  for (const LoginInfo& login : accounts) {
    // Only where the new store took the account and its keyring the digest: a password whose
    // account or secret was refused stays, so that it is not lost.
    std::function<void(bool)> blank;
    if (!login.password.empty()) {
      // Path and jid are captured by value, so the callback stays valid if the answer comes after
      // this loop has ended.
      blank = [path, jid = login.jid](bool kept) {
        if (kept) {
          BlankOldPassword(path, jid);
        }
      };
    }
    store.Add(ToUserAccountInfo(login, "jwtalk"), std::move(blank));
  }
  // Also true when the old store yielded no accounts.
  return true;
}

}  // namespace jwtalk
