/*
 * Keeps saved accounts in an SQLite table, their password digests in the platform keyring and
 * their head images as PNG files under the same folder. CreateTable comes first: it sets the
 * paths, makes the keyring and asks it for the digests of the saved names. The keyring answers
 * through callbacks, so known_secrets_ caches values and asked_ marks open questions; readers take
 * what the cache holds and do not wait. Database work opens the file afresh inside RunDbOnce or
 * RunDbAttempts, which turn database errors into logged failures. Updates by product and uid reach
 * all login names of that account.
 */
#include "storage/user_account_store.h"

#include "base/application_mailbox.h"
#include "db/database.h"
#include "storage/database_keys.h"
#include "storage/db_attempts.h"
#include "storage/framework_time.h"
#include "storage/storage_log.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;

// The wait blocks the calling thread, once at most per image saved or loaded.
constexpr auto kImageRetryDelay = std::chrono::milliseconds(50);

// The key is product and name, not uid, so one account may have several rows, one for each login
// name it was saved under. REPLACE in Save and the plain INSERT in Add both depend on this key.
constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS useraccount(product TEXT, name TEXT, uid TEXT NOT NULL, pwdmd5 "
    "TEXT, pwdlength INTEGER,show INTEGER, logintime INTEGER, autologin INTEGER, savepwd "
    "INTEGER,constraint product_name primary key(product, name));";
// ReadRows fetches these columns by position, so their order must match its getColumn indexes. The
// trailing space lets a WHERE clause be appended directly.
constexpr char kSelectColumns[] =
    "SELECT product,name,uid,pwdmd5,pwdlength,show,logintime,autologin,savepwd FROM useraccount ";

constexpr char kReadError[] = "commondata database read error:";
constexpr char kUpdateError[] = "common database update error:";

// Head images are files named after the uid, which comes from outside: only a plain decimal
// uid may name a file, so that no text can reach another folder.
bool IsNumericUid(const std::string& uid) {
  return !uid.empty() && uid.size() <= 20 &&
         uid.find_first_not_of("0123456789") == std::string::npos;
}

// Storing, looking up and removing must all build the name here; another format would no longer
// find the digests already kept under this one.
std::string SecretName(const std::string& product, const std::string& name) {
  return "commondata/" + product + "/" + name;
}

// The parameter numbers follow the column list that the statements in Add and Save share. The
// login time is passed separately because Save writes the current time instead of the record's
// own.
void BindRecord(SQLite::Statement& statement, const UserAccountInfo& record,
                const QDateTime& logintime) {
  statement.bind(1, record.product);
  statement.bind(2, record.name);
  statement.bind(3, record.uid);
  statement.bind(4, std::string());  // the digest lives in the keyring
  statement.bind(5, record.pwdlength);
  statement.bind(6, record.show);
  statement.bind(7, static_cast<int64_t>(ToFrameworkTimeCount(logintime)));
  statement.bind(8, record.autologin ? 1 : 0);
  statement.bind(9, record.savepwd ? 1 : 0);
}

}  // namespace

// Keeps the column's text apart from info.pwdmd5, so that ReadRows can see which rows still have a
// digest to move and can fall back on that text when the keyring gives none.
struct UserAccountStore::Row {
  UserAccountInfo info;
  std::string stored_digest;  // what the pwdmd5 column held (only rows of earlier versions)
};

UserAccountStore::UserAccountStore(platform::Keyring::Backend keyring_backend)
    : keyring_backend_(keyring_backend) {}

UserAccountStore::~UserAccountStore() = default;

// The store is built on the first call and shared from then on; it has no database path or keyring
// until CreateTable has run.
UserAccountStore& GetUserAccountStore() {
  static UserAccountStore store;
  return store;
}

// Ranks the login names of one account so that LoadAutoLogin can prefer the highest. For uid
// "12345", the name "12345" gives 0, an 11-digit number 1, "abc" or a number of another length 2,
// and a name with "@" 3.
int LoginNameRank(const std::string& name, const std::string& uid) {
  if (name == uid) {
    return 0;
  }
  if (name.find('@') != std::string::npos) {
    return 3;
  }
  int64_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // Trailing text, a value beyond int64_t and zero all count as no number, so eleven zeros rank 2
  // and not 1.
  if (error != std::errc() || end != name.data() + name.size() || number == 0) {
    return 2;
  }
  return name.size() == 11 ? 1 : 2;
}

bool UserAccountStore::CreateTable(const std::string& folder) {
  folder_ = folder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  db_path_ = (fs::path(folder) / "commondata.db").string();
  jwbase::PrepareApplicationMailbox();  // the road back for the keyring's answers
  keyring_ = std::make_unique<platform::Keyring>("zarn",
                                                 (fs::path(folder) / "commondata.secrets").string(),
                                                 keyring_backend_, jwbase::PostToApplication);
  // Cached values and open questions belong to the previous keyring object; kept, they would
  // answer for a folder that this one does not serve.
  known_secrets_.clear();
  asked_.clear();
  std::vector<std::string> secret_names;
  const bool created = RunDbOnce("commondata database create error:", [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    db.exec(kCreateTable);
    SQLite::Statement names(db, "SELECT product,name FROM useraccount");
    while (names.executeStep()) {
      // The names are only collected here; the keyring is asked after the lambda has ended and the
      // database is closed again.
      secret_names.push_back(
          SecretName(names.getColumn(0).getString(), names.getColumn(1).getString()));
    }
  });
  // Asked now, so that the answers are in before the first record is read.
  for (const std::string& secret_name : secret_names) {
    AskKeyring(secret_name);
  }
  return created;
}

// Counts rows, so an account saved under two login names counts twice. The answer is 0 when both
// tries fail.
int UserAccountStore::Count(const std::string& product) {
  int count = 0;
  RunDbAttempts(kReadError, [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    SQLite::Statement query(db, "SELECT COUNT(*) FROM useraccount WHERE product=?;");
    query.bind(1, product);
    count = query.executeStep() ? query.getColumn(0).getInt() : 0;
  });
  return count;
}

// Sets or, with an empty digest, removes the secret of one login name. `kept` is called only after
// a store was tried, not after a removal or when there is no keyring.
void UserAccountStore::StoreSecret(const std::string& product, const std::string& name,
                                   const jwbase::SecretString& digest,
                                   std::function<void(bool)> kept) {
  if (!keyring_) {
    return;
  }
  const std::string secret_name = SecretName(product, name);
  if (digest.empty()) {
    keyring_->Remove(secret_name);
    // Dropping the open question makes its late answer stale; otherwise that answer could put the
    // removed digest back into the cache.
    asked_.erase(secret_name);
    known_secrets_.erase(secret_name);  // asked again, in case the removal failed
    return;
  }
  StoreInKeyring(secret_name, digest.Reveal(), [kept = std::move(kept)](bool ok) {
    if (!ok) {
      LogStorageError("commondata password store error: neither keyring nor file took it");
    }
    if (kept) {
      kept(ok);
    }
  });
}

// Needs a keyring; the callers check for it. The cache takes the secret before the keyring
// confirms it, so a lookup right after this call already returns the new value.
void UserAccountStore::StoreInKeyring(const std::string& secret_name, const std::string& secret,
                                      std::function<void(bool)> kept) {
  known_secrets_[secret_name] = secret;
  asked_.erase(secret_name);
  keyring_->Store(secret_name, secret,
                  [this, secret_name, secret, kept = std::move(kept)](bool ok) {
                    const auto known = known_secrets_.find(secret_name);
                    // The entry is dropped only while it still holds this call's secret. If "A"
                    // and then "B" were stored, a late failure of "A" must leave the cached "B"
                    // alone.
                    if (!ok && known != known_secrets_.end() && known->second == secret) {
                      known_secrets_.erase(known);  // asked again: it may hold an older one
                    }
                    if (kept) {
                      kept(ok);
                    }
                  });
}

// An entry without a value means the keyring was asked and has no such secret, so it is not asked
// again. No entry means not known yet: the question goes out and the caller gets nullopt this
// time, the same result as for a missing secret.
std::optional<std::string> UserAccountStore::LookUpSecret(const std::string& secret_name) {
  const auto known = known_secrets_.find(secret_name);
  if (known != known_secrets_.end()) {
    return known->second;
  }
  AskKeyring(secret_name);
  return std::nullopt;
}

void UserAccountStore::AskKeyring(const std::string& secret_name) {
  if (!keyring_ || asked_.count(secret_name) != 0) {
    return;
  }
  // The number tells a repeated question from an earlier one about the same name. If question 1 is
  // cancelled by a store and question 2 follows, the answer to 1 finds 2 in asked_ and is ignored.
  const int ask = ++asks_;
  asked_[secret_name] = ask;
  keyring_->Lookup(secret_name, [this, secret_name, ask](std::optional<std::string> secret) {
    const auto asked = asked_.find(secret_name);
    if (asked == asked_.end() || asked->second != ask) {
      return;  // stored or removed since: this answer is out of date
    }
    asked_.erase(asked);
    // A missing secret is cached as well, as an empty optional, which ends further questions until
    // a store or removal changes the entry.
    known_secrets_[secret_name] = std::move(secret);
  });
}

// Runs once the keyring has confirmed the digest. If the update fails, the column keeps its text
// and the next ReadRows that meets the row starts the move again.
void UserAccountStore::BlankStoredDigest(const std::string& product, const std::string& name) {
  RunDbOnce(kUpdateError, [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    SQLite::Statement blank(db, "UPDATE useraccount SET pwdmd5='' WHERE product=? AND name=?");
    blank.bind(1, product);
    blank.bind(2, name);
    blank.exec();
  });
}

std::vector<std::string> UserAccountStore::NamesOfUser(const std::string& product,
                                                       const std::string& uid) {
  std::vector<std::string> names;
  RunDbOnce(kReadError, [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    SQLite::Statement query(db, "SELECT name FROM useraccount WHERE product=? AND uid=?;");
    query.bind(1, product);
    query.bind(2, uid);
    while (query.executeStep()) {
      names.push_back(query.getColumn(0).getString());
    }
  });
  return names;
}

// Secrets are filed by login name, so the digest is written once for each name of the uid; an
// empty digest removes them all.
void UserAccountStore::StoreSecretsOfUser(const std::string& product, const std::string& uid,
                                          const jwbase::SecretString& digest) {
  for (const std::string& name : NamesOfUser(product, uid)) {
    StoreSecret(product, name, digest);
  }
}

// A plain INSERT: a product and name already in the table break the primary key, both tries fail
// and the answer is false. Digest and head image are then left alone, but the autologin flag and
// login time below are still written to the rows of the uid.
bool UserAccountStore::Add(const UserAccountInfo& record, std::function<void(bool)> digest_kept) {
  if (!record.IsValid()) {
    return false;
  }
  const bool inserted = RunDbAttempts(kReadError, [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    // A transaction destroyed without commit rolls back, so an exception from the insert leaves
    // the table unchanged before the next try.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO useraccount(product,name,uid,pwdmd5,pwdlength,show,"
                             "logintime,autologin,savepwd) values (?,?,?,?,?,?,?,?,?)");
    BindRecord(insert, record, record.logintime);
    insert.exec();
    transaction.commit();
  });
  if (inserted) {
    StoreSecret(record.product, record.name, record.pwdmd5, std::move(digest_kept));
    SaveHeadImage(record.uid, record.head_image, /*retry=*/true);
  }
  SetAutoLogin(record.product, record.uid, record.autologin);
  SetLoginTime(record.product, record.uid, record.logintime);
  return inserted;
}

// Unlike Add, this overwrites the row with the same product and name. The digest is not stored
// here directly: UpdateAccount passes it to the keyring for all names of the uid.
void UserAccountStore::Save(const UserAccountInfo& record) {
  if (!record.IsValid()) {
    return;
  }
  // Taken once, so that the replaced row and the later SetLoginTime over all rows of the uid hold
  // the same time; record.logintime is not used.
  const QDateTime now = QDateTime::currentDateTime();
  const bool written = RunDbAttempts(kReadError, [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    SQLite::Transaction transaction(db);
    SQLite::Statement replace(db,
                              "REPLACE INTO useraccount(product,name,uid,pwdmd5,pwdlength,show,"
                              "logintime,autologin,savepwd) values (?,?,?,?,?,?,?,?,?)");
    BindRecord(replace, record, now);
    replace.exec();
    transaction.commit();
  });
  if (written) {
    SaveHeadImage(record.uid, record.head_image, /*retry=*/true);
  }
  SetAutoLogin(record.product, record.uid, record.autologin);
  UpdateAccount(record.product, record.uid, record);
  SetLoginTime(record.product, record.uid, now);
}

void UserAccountStore::Remove(const std::string& uid, const std::string& product) {
  // Read before the delete, because afterwards no row tells which login names, and so which
  // secrets, belonged to the uid.
  const std::vector<std::string> names = NamesOfUser(product, uid);
  const bool removed = RunDbOnce("commondata database delete error:", [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    SQLite::Transaction transaction(db);
    SQLite::Statement remove(db, "DELETE FROM useraccount WHERE uid=? AND product=?");
    remove.bind(1, uid);
    remove.bind(2, product);
    remove.exec();
    transaction.commit();
  });
  // The secrets go only after the rows are gone; after a failed delete the accounts stay listed
  // and keep their digests.
  if (removed) {
    for (const std::string& name : names) {
      StoreSecret(product, name, jwbase::SecretString());
    }
  }
}

void UserAccountStore::ClearAutoLogin(const std::string& product) {
  RunDbOnce("common database udpate error:", [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    SQLite::Transaction transaction(db);
    SQLite::Statement update(db, "UPDATE useraccount SET autologin=0 WHERE product=?");
    update.bind(1, product);
    update.exec();
    transaction.commit();
  });
}

void UserAccountStore::SetAutoLogin(const std::string& product, const std::string& uid,
                                    bool autologin) {
  // Turning the flag on first clears it for the whole product, so that one account takes it over
  // from another. Turning it off touches only the rows of this uid.
  if (autologin) {
    ClearAutoLogin(product);
  }
  RunDbOnce(kUpdateError, [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    SQLite::Transaction transaction(db);
    SQLite::Statement update(db, "UPDATE useraccount SET autologin=? WHERE product=? AND uid=?");
    update.bind(1, autologin ? 1 : 0);
    update.bind(2, product);
    update.bind(3, uid);
    update.exec();
    transaction.commit();
  });
}

// Writes the same time to all rows of the uid, whichever name was used to sign in.
void UserAccountStore::SetLoginTime(const std::string& product, const std::string& uid,
                                    const QDateTime& time) {
  RunDbOnce(kUpdateError, [&] {
    SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
    SQLite::Transaction transaction(db);
    SQLite::Statement update(db, "UPDATE useraccount SET logintime=? WHERE product=? AND uid=?");
    update.bind(1, static_cast<int64_t>(ToFrameworkTimeCount(time)));
    update.bind(2, product);
    update.bind(3, uid);
    update.exec();
    transaction.commit();
  });
}

// Writes four columns in four separate transactions, in the order of the table below. The first
// failure ends the run: earlier columns keep their new values and later ones are not tried.
void UserAccountStore::UpdateAccount(const std::string& product, const std::string& uid,
                                     const UserAccountInfo& record) {
  struct Update {
    const char* sql;
    std::function<void(SQLite::Statement&)> bind_value;
    bool digest = false;  // the password digest: it goes to the keyring once the row is blank
  };
  // In these statements parameter 1 is the value and 2 and 3 are product and uid, which the loop
  // binds; a new entry must keep that order.
  const Update updates[] = {
      {"UPDATE useraccount SET savepwd=? WHERE product=? AND uid=?",
       [&](SQLite::Statement& s) { s.bind(1, record.savepwd ? 1 : 0); }},
      // The column is only ever blanked: the digest goes to the keyring below.
      {"UPDATE useraccount SET pwdmd5=? WHERE product=? AND uid=?",
       [&](SQLite::Statement& s) { s.bind(1, std::string()); }, /*digest=*/true},
      {"UPDATE useraccount SET pwdlength=? WHERE product=? AND uid=?",
       [&](SQLite::Statement& s) { s.bind(1, record.pwdlength); }},
      {"UPDATE useraccount SET show=? WHERE product=? AND uid=?",
       [&](SQLite::Statement& s) { s.bind(1, record.show); }},
  };
  for (const Update& update : updates) {
    const bool ok = RunDbOnce(kUpdateError, [&] {
      SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
      SQLite::Transaction transaction(db);
      SQLite::Statement statement(db, update.sql);
      update.bind_value(statement);
      statement.bind(2, product);
      statement.bind(3, uid);
      statement.exec();
      transaction.commit();
    });
    if (!ok) {
      return;
    }
    // The column must be blank before the new digest is stored: ReadRows moves any text it finds
    // there into the keyring, and an old digest left behind would replace the new one.
    if (update.digest) {
      StoreSecretsOfUser(product, uid, record.pwdmd5);
    }
  }
}

// Database errors leave this method as exceptions, so it has to be called inside RunDbOnce or
// RunDbAttempts. `where` needs one placeholder for the product, and a second for the uid exactly
// when `uid` is not null.
std::vector<UserAccountStore::Row> UserAccountStore::ReadRows(const char* where,
                                                              const std::string& product,
                                                              const std::string* uid) {
  std::vector<Row> rows;
  SQLite::Database db = db::OpenDatabase(db_path_, CommonDataDbKey());
  SQLite::Statement query(db, std::string(kSelectColumns) + where);
  query.bind(1, product);
  if (uid != nullptr) {
    query.bind(2, *uid);
  }
  while (query.executeStep()) {
    Row row;
    row.info.product = query.getColumn(0).getString();
    row.info.name = query.getColumn(1).getString();
    row.info.uid = query.getColumn(2).getString();
    row.stored_digest = query.getColumn(3).getString();
    row.info.pwdlength = query.getColumn(4).getInt();
    row.info.show = query.getColumn(5).getInt();
    row.info.logintime = FromFrameworkTimeCount(query.getColumn(6).getInt64());
    row.info.autologin = query.getColumn(7).getInt() != 0;
    row.info.savepwd = query.getColumn(8).getInt() != 0;
    rows.push_back(std::move(row));
  }
  // Rows of earlier versions hold the digest in the file: it moves to the keyring and the
  // column is blanked, but only once the keyring (or its file) has it.
  for (Row& row : rows) {
    const std::string secret_name = SecretName(row.info.product, row.info.name);
    if (!row.stored_digest.empty() && keyring_) {
      // This also fills the cache at once, so the lookup below normally finds the digest just read
      // from the column without waiting for the keyring.
      StoreInKeyring(secret_name, row.stored_digest,
                     [this, product = row.info.product, name = row.info.name](bool kept) {
                       if (kept) {
                         BlankStoredDigest(product, name);
                       }
                     });
    }
    std::optional<std::string> digest;
    if (keyring_) {
      digest = LookUpSecret(secret_name);
    }
    // Without a keyring the column's text is used. While the keyring's answer is still due, a row
    // with a blank column gets an empty digest, and a later read picks up the answer.
    row.info.pwdmd5 = jwbase::SecretString(digest ? *digest : row.stored_digest);
  }
  return rows;
}

// Several rows may carry the flag. The first one fills an invalid `out`; after that only a row of
// the same uid with a strictly higher LoginNameRank replaces it, so equal ranks keep the earlier
// row. With the names "12345" and "a@b" for uid "12345", the ranks are 0 and 3 and "a@b" wins.
bool UserAccountStore::LoadAutoLogin(const std::string& product, UserAccountInfo& out) {
  bool read_any = false;
  RunDbAttempts(kReadError, [&] {
    read_any = false;
    for (Row& row : ReadRows("WHERE product=? AND autologin=1;", product, nullptr)) {
      read_any = true;
      if (!out.IsValid()) {
        out = std::move(row.info);
      } else if (row.info.uid == out.uid &&
                 LoginNameRank(row.info.name, row.info.uid) > LoginNameRank(out.name, out.uid)) {
        out = std::move(row.info);
      }
    }
  });
  // The image is loaded once, for the chosen account, after the database work has ended, so a wait
  // for the file does not hold the database open.
  if (read_any) {
    out.head_image = LoadHeadImage(out.uid, /*retry=*/true);
  }
  return read_any;
}

// Appends the account's rows, one for each login name, to what `out` already holds. True means
// that the query ran, even when it matched nothing; a database error adds no rows.
bool UserAccountStore::Find(const std::string& product, const std::string& uid,
                            std::vector<UserAccountInfo>& out) {
  return RunDbOnce(kReadError, [&] {
    // Marks where the new entries begin, so that images are loaded for these and the caller's
    // earlier entries stay as they were.
    const size_t first = out.size();
    for (Row& row : ReadRows("WHERE product=? AND uid=?;", product, &uid)) {
      out.push_back(std::move(row.info));
    }
    for (size_t i = first; i < out.size(); ++i) {
      out[i].head_image = LoadHeadImage(uid, /*retry=*/false);
    }
  });
}

// Gives "pic/12345.png" under the store's folder for uid "12345". The uid is not checked here;
// SaveHeadImage and LoadHeadImage test it with IsNumericUid before they use the path.
std::string UserAccountStore::HeadImagePath(const std::string& uid) const {
  return (fs::path(folder_) / "pic" / (uid + ".png")).string();
}

// A null image means nothing to save and leaves an existing file in place. The result is not
// reported to the caller.
void UserAccountStore::SaveHeadImage(const std::string& uid, const QImage& image, bool retry) {
  if (image.isNull()) {
    return;
  }
  if (!IsNumericUid(uid)) {
    LogStorageError("head image not saved: the uid is not a number");
    return;
  }
  std::error_code ec;
  fs::create_directories(fs::path(folder_) / "pic", ec);
  const QString path = QString::fromStdString(HeadImagePath(uid));
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  // With `retry`, a failed save gets one more try after the pause; the outcome of that second try
  // is not looked at.
  if (!argb.save(path, "PNG") && retry) {
    std::this_thread::sleep_for(kImageRetryDelay);
    argb.save(path, "PNG");
  }
}

// A null image stands for a uid that is not a number, a missing file and a file that cannot be
// read alike.
QImage UserAccountStore::LoadHeadImage(const std::string& uid, bool retry) {
  if (!IsNumericUid(uid)) {
    return {};
  }
  const std::string path = HeadImagePath(uid);
  std::error_code ec;
  // A missing file returns at once; the pause below is spent only on a file that exists but did
  // not load.
  if (!fs::exists(path, ec)) {
    return {};
  }
  QImage image(QString::fromStdString(path));
  if (image.isNull() && retry) {
    std::this_thread::sleep_for(kImageRetryDelay);
    image.load(QString::fromStdString(path));
  }
  return image;
}

}  // namespace jwtalk
