#pragma once

#include "base/secret_string.h"
#include "platform/keyring.h"

#include <QDateTime>
#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jwtalk {

// One saved account of "commondata.db".
struct UserAccountInfo {
  std::string product;          // "jwtalk" for this client
  std::string name;             // the log-in name as typed (e-mail address, phone number, ...)
  std::string uid;              // the numeric user id as text
  jwbase::SecretString pwdmd5;  // lower-case hex MD5 of the password; kept in the keyring
  int pwdlength = 0;            // bytes of the password (the panel shows as many dots)
  bool savepwd = false;
  bool autologin = false;
  QDateTime logintime;  // local time of the last sign-in
  int show = 1;         // presence to sign in with
  QImage head_image;

  [[nodiscard]] bool IsValid() const { return !product.empty() && !name.empty() && !uid.empty(); }
};

// Which log-in name of one user the automatic log-in prefers: 3 a name with "@", 2 another
// name or number, 1 an 11-digit number, 0 the uid itself.
[[nodiscard]] int LoginNameRank(const std::string& name, const std::string& uid);

// The accounts that signed in on this computer, in the encrypted "commondata.db" that every
// client process using the folder shares (SQLite's locking, transactions and one retry keep
// them apart), with head images in "pic" beside it. Password digests are kept out of the file:
// they live in the desktop keyring, or in a file only the user may read where there is none.
// The keyring is never waited for: the digests of the stored accounts are asked of it when the
// table is opened, and a record read before its answer has come carries no digest. UI thread
// only; the keyring's answers come through the application's mailbox.
class UserAccountStore {
 public:
  explicit UserAccountStore(platform::Keyring::Backend keyring_backend =
                                platform::Keyring::Backend::kSecretServiceOrFile);
  ~UserAccountStore();
  UserAccountStore(const UserAccountStore&) = delete;
  UserAccountStore& operator=(const UserAccountStore&) = delete;

  // Remembers the folder (created when missing) and creates the table there.
  bool CreateTable(const std::string& folder);
  [[nodiscard]] int Count(const std::string& product);
  // Inserts a new log-in name; false for an invalid record or a name the product has already.
  // Either way the user's auto-login flag and log-in time follow the record. For an inserted
  // record with a digest, `digest_kept` learns later whether the keyring (or its file) took it.
  bool Add(const UserAccountInfo& record, std::function<void(bool)> digest_kept = {});
  // Inserts or replaces the record with the current time as its log-in time.
  void Save(const UserAccountInfo& record);
  // Removes every log-in name of the user.
  void Remove(const std::string& uid, const std::string& product);
  void ClearAutoLogin(const std::string& product);
  // With true, first clears the flag of every other user of the product.
  void SetAutoLogin(const std::string& product, const std::string& uid, bool autologin);
  void SetLoginTime(const std::string& product, const std::string& uid, const QDateTime& time);
  // The password settings and the presence of every log-in name of the user.
  void UpdateAccount(const std::string& product, const std::string& uid,
                     const UserAccountInfo& record);
  // The account that signs in automatically, by its best log-in name; false when none.
  bool LoadAutoLogin(const std::string& product, UserAccountInfo& out);
  // Appends every log-in name of the user.
  bool Find(const std::string& product, const std::string& uid, std::vector<UserAccountInfo>& out);

  void SaveHeadImage(const std::string& uid, const QImage& image, bool retry);
  [[nodiscard]] QImage LoadHeadImage(const std::string& uid, bool retry);

  [[nodiscard]] const std::string& DatabasePath() const { return db_path_; }
  // True while the keyring has answers for this store still to come.
  [[nodiscard]] bool KeyringBusy() const { return keyring_ && keyring_->Busy(); }

 private:
  struct Row;
  [[nodiscard]] std::vector<Row> ReadRows(const char* sql, const std::string& product,
                                          const std::string* uid);
  void StoreSecret(const std::string& product, const std::string& name,
                   const jwbase::SecretString& digest, std::function<void(bool)> kept = {});
  void StoreSecretsOfUser(const std::string& product, const std::string& uid,
                          const jwbase::SecretString& digest);
  // The keyring through known_secrets_: each secret is asked of the keyring at most once per
  // store, and what this store gave the keyring is known at once.
  void StoreInKeyring(const std::string& secret_name, const std::string& secret,
                      std::function<void(bool)> kept);
  // What is known of the secret; an unknown one is asked of the keyring, and answers nullopt
  // until the keyring has answered.
  [[nodiscard]] std::optional<std::string> LookUpSecret(const std::string& secret_name);
  void AskKeyring(const std::string& secret_name);
  // Blanks the digest column of a row of an earlier version once the keyring has the digest.
  void BlankStoredDigest(const std::string& product, const std::string& name);
  [[nodiscard]] std::vector<std::string> NamesOfUser(const std::string& product,
                                                     const std::string& uid);
  [[nodiscard]] std::string HeadImagePath(const std::string& uid) const;

  std::string db_path_;
  std::string folder_;
  platform::Keyring::Backend keyring_backend_;
  std::unique_ptr<platform::Keyring> keyring_;  // made by CreateTable, beside the database
  // What the keyring answered or took, by secret name (nullopt: it holds none).
  std::map<std::string, std::optional<std::string>> known_secrets_;
  // Names asked of the keyring whose answer has not come, with the number of the ask; a store
  // or removal of the name in the meantime takes it out, so that its answer is dropped.
  std::map<std::string, int> asked_;
  int asks_ = 0;
};

// The process-wide store.
[[nodiscard]] UserAccountStore& GetUserAccountStore();

}  // namespace jwtalk
