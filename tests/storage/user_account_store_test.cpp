/*
 * These tests run UserAccountStore on real files: account rows in an SQLite table, password
 * digests in a keyring and head images in a folder. They often read the table through a separate
 * connection to see what reached the disk. The keyring answers through the event loop, so checks
 * that depend on a finished move or blanked column first wait in Settle. Later tests bring
 * accounts over from the older common database, and one runs against a private Secret Service.
 */
#include "storage/user_account_store.h"

#include "db/database.h"
#include "storage/common_accounts.h"
#include "storage/database_keys.h"
#include "storage/framework_time.h"
#include "storage_test_env.h"
#include "support/fixtures.h"
#include "support/secret_service.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

constexpr char kProduct[] = "jwtalk";

// Everything but the name, uid and automatic log-in is fixed, so tests can compare against known
// values. Several names may share one uid.
UserAccountInfo Account(const std::string& name, const std::string& uid, bool autologin = false) {
  UserAccountInfo account;
  account.product = kProduct;
  account.name = name;
  account.uid = uid;
  account.pwdmd5 = jwbase::SecretString("0123456789abcdef0123456789abcdef");
  account.pwdlength = 8;
  account.savepwd = true;
  account.autologin = autologin;
  account.logintime = QDateTime(QDate(2012, 6, 1), QTime(8, 30, 5), Qt::LocalTime);
  account.show = 5;
  return account;
}

// Runs the event loop until the keyring has given `store` every answer.
bool Settle(const UserAccountStore& store) {
  // Gives false when the keyring is still busy after thirty seconds, so callers assert the result
  // before they look at the files.
  return testing_support::WaitUntilProcessingEvents([&] { return !store.KeyringBusy(); },
                                                    std::chrono::seconds(30));
}

class UserAccountStoreTest : public StorageTest {
 protected:
  // EXPECT is used because googletest's ASSERT macros return from the function, which a
  // constructor does not allow.
  UserAccountStoreTest() { EXPECT_TRUE(store_.CreateTable(Path("data"))); }

  // column values of every row of the product, in row order: "name uid autologin"
  std::vector<std::string> Rows(const std::string& columns = "name, uid, autologin") {
    SQLite::Database db = db::OpenDatabase(store_.DatabasePath(), CommonDataDbKey());
    SQLite::Statement query(db, "SELECT " + columns + " FROM useraccount ORDER BY rowid");
    std::vector<std::string> rows;
    while (query.executeStep()) {
      std::string row;
      for (int i = 0; i < query.getColumnCount(); ++i) {
        // Values are joined by single spaces, so an empty first column shows as a leading space,
        // as in " 8 1".
        row += (i ? " " : "") + query.getColumn(i).getString();
      }
      rows.push_back(row);
    }
    return rows;
  }

  // The keyring's answers come through the application's mailbox.
  int argc_ = 1;
  // QCoreApplication keeps referring to argc and argv for its whole life, so these members have to
  // come before app_ and outlive it.
  char name_[8] = "storage";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
  // Declared last and so destroyed first, while the application that delivers the keyring's
  // answers still exists.
  UserAccountStore store_{platform::Keyring::Backend::kFileOnly};
};

TEST_F(UserAccountStoreTest, KeepsOneRowPerLogInNameAndOneAutoLoginUserPerProduct) {
  // An account without a uid is refused and leaves no row behind.
  EXPECT_FALSE(store_.Add(Account("nouid", "")));
  EXPECT_EQ(store_.Count(kProduct), 0);

  // Two log-in names of the same uid make two rows: the name tells rows apart, not the uid.
  ASSERT_TRUE(store_.Add(Account("ann@example.org", "1001")));
  ASSERT_TRUE(store_.Add(Account("13800000000", "1001")));
  ASSERT_TRUE(store_.Add(Account("bob@example.org", "1002", /*autologin=*/true)));
  EXPECT_EQ(store_.Count(kProduct), 3);

  // The flag goes by uid: both names of 1001 get it, and Bob, who had it, loses it.
  store_.SetAutoLogin(kProduct, "1001", true);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ann@example.org 1001 1", "13800000000 1001 1",
                                              "bob@example.org 1002 0"}));

  // A name the product has already: the insert fails, the flag and the time still follow.
  UserAccountInfo again = Account("bob@example.org", "1002", /*autologin=*/true);
  again.logintime = again.logintime.addDays(1);
  EXPECT_FALSE(store_.Add(again));
  // Bob takes the flag back from both rows of 1001, whose log-in times stay as they were; only his
  // own moves on by a day.
  EXPECT_EQ(
      Rows("name, autologin, logintime"),
      (std::vector<std::string>{
          "ann@example.org 0 " + std::to_string(ToFrameworkTimeCount(Account("", "").logintime)),
          "13800000000 0 " + std::to_string(ToFrameworkTimeCount(Account("", "").logintime)),
          "bob@example.org 1 " + std::to_string(ToFrameworkTimeCount(again.logintime))}));

  // Removing by uid takes both of its log-in names at once.
  store_.Remove("1001", kProduct);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"bob@example.org 1002 1"}));
}

TEST_F(UserAccountStoreTest, LogInTimesAreStoredAsTheFrameworkTimeCount) {
  const QDateTime when(QDate(2012, 6, 1), QTime(8, 30, 5), Qt::LocalTime);
  // The count is in seconds of local wall-clock time: 735020 whole days plus 30605 seconds for
  // 08:30:05.
  EXPECT_EQ(ToFrameworkTimeCount(when), int64_t{735020} * 86400 + 8 * 3600 + 30 * 60 + 5);
  EXPECT_EQ(FromFrameworkTimeCount(ToFrameworkTimeCount(when)), when);
  const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);
  // The offset is added because the count follows local time. One hour east of UTC, the expected
  // value is 62167222800.
  EXPECT_EQ(ToFrameworkTimeCount(epoch), 62'167'219'200 + epoch.offsetFromUtc());

  UserAccountInfo saved = Account("ann@example.org", "1001");
  // A second of slack on either side, because the stored count has no fractions: a time of 10.9
  // seconds comes back as 10.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  store_.Save(saved);  // stamps the current time, whatever the record says
  std::vector<UserAccountInfo> found;
  ASSERT_TRUE(store_.Find(kProduct, "1001", found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_GE(found[0].logintime, before);
  EXPECT_LE(found[0].logintime, QDateTime::currentDateTime().addSecs(1));
}

TEST_F(UserAccountStoreTest, AutoLoginPrefersTheBestLogInNameInEitherRowOrder) {
  struct Case {
    const char* first;
    const char* second;
    const char* chosen;
  };
  // The first two cases hold the same names in opposite order, which shows that the choice does
  // not hang on which was added first.
  const Case cases[] = {
      {"13800000000", "ann@example.org", "ann@example.org"},
      {"ann@example.org", "13800000000", "ann@example.org"},
      {"1001", "13800000000", "13800000000"},
      {"ann", "12345", "12345"},  // equal ranks: the first row read, in the key's order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    // Clears the rows of the previous case, since all of them use the same uid.
    store_.Remove("1001", kProduct);
    store_.Add(Account(c.first, "1001", /*autologin=*/true));
    store_.Add(Account(c.second, "1001", /*autologin=*/true));
    UserAccountInfo chosen;
    ASSERT_TRUE(store_.LoadAutoLogin(kProduct, chosen));
    EXPECT_EQ(chosen.name, c.chosen);
    EXPECT_EQ(chosen.pwdmd5.Reveal(), "0123456789abcdef0123456789abcdef");
  }
  store_.ClearAutoLogin(kProduct);
  UserAccountInfo none;
  EXPECT_FALSE(store_.LoadAutoLogin(kProduct, none));

  struct Rank {
    const char* name;
    int rank;
  };
  // A higher rank wins: a name with an @ beats other names, those beat the eleven-digit number,
  // and the uid itself comes last. This agrees with the choices in the cases above.
  for (const Rank& r : {Rank{"1001", 0}, Rank{"a@b", 3}, Rank{"13800000000", 1}, Rank{"12345", 2},
                        Rank{"0", 2}, Rank{"ann", 2}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(LoginNameRank(r.name, "1001"), r.rank);
  }
}

TEST_F(UserAccountStoreTest, PasswordDigestsStayOutOfTheDatabase) {
  store_.Add(Account("ann@example.org", "1001"));
  UserAccountInfo changed = Account("ann@example.org", "1001");
  changed.pwdmd5 = jwbase::SecretString("ffffffffffffffffffffffffffffffff");
  store_.Save(changed);
  // The digest column is empty while the length and the flag stay in the table, hence the leading
  // space.
  EXPECT_EQ(Rows("pwdmd5, pwdlength, savepwd"), (std::vector<std::string>{" 8 1"}));
  const std::string file = testing_support::ReadFileBytes(store_.DatabasePath());
  EXPECT_EQ(file.find("ffffffff"), std::string::npos);

  std::vector<UserAccountInfo> found;
  ASSERT_TRUE(store_.Find(kProduct, "1001", found));
  ASSERT_EQ(found.size(), 1u);
  // Found right after Save, without waiting for the keyring, and it is the later digest that comes
  // back.
  EXPECT_EQ(found[0].pwdmd5.Reveal(), "ffffffffffffffffffffffffffffffff");
}

TEST_F(UserAccountStoreTest, ADigestOfAnEarlierVersionMovesToTheKeyringWhenRead) {
  {
    SQLite::Database db = db::OpenDatabase(store_.DatabasePath(), CommonDataDbKey());
    // Written past the store, so that the digest sits in the column itself, where Add and Save do
    // not leave it.
    db.exec(
        "INSERT INTO useraccount VALUES ('jwtalk', 'ann@example.org', '1001', "
        "'0123456789abcdef0123456789abcdef', 6, 5, 0, 1, 1)");
  }
  UserAccountInfo account;
  // The read answers with the digest at once and also starts its move to the keyring.
  ASSERT_TRUE(store_.LoadAutoLogin(kProduct, account));
  EXPECT_EQ(account.pwdmd5.Reveal(), "0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(Settle(store_));  // the column is blanked once the keyring holds the digest
  EXPECT_EQ(Rows("pwdmd5"), (std::vector<std::string>{""}));

  // A second store on the same folder has nothing in memory from the first. With the column blank,
  // the digest can only come from the keyring.
  UserAccountStore reopened(platform::Keyring::Backend::kFileOnly);
  ASSERT_TRUE(reopened.CreateTable(Path("data")));
  ASSERT_TRUE(Settle(reopened));
  std::vector<UserAccountInfo> found;
  ASSERT_TRUE(reopened.Find(kProduct, "1001", found));
  EXPECT_EQ(found.at(0).pwdmd5.Reveal(), "0123456789abcdef0123456789abcdef");
}

TEST_F(UserAccountStoreTest, CountingAMissingTableAnswersZeroAfterTwoAttempts) {
  // A store in its own folder, so that dropping the table leaves the fixture's store whole.
  UserAccountStore bare(platform::Keyring::Backend::kFileOnly);
  ASSERT_TRUE(bare.CreateTable(Path("bare")));
  {
    SQLite::Database db = db::OpenDatabase(bare.DatabasePath(), CommonDataDbKey());
    db.exec("DROP TABLE useraccount");
  }
  EXPECT_EQ(bare.Count(kProduct), 0);
  // The same error is logged once for each attempt, which is how the second try is seen.
  EXPECT_EQ(CountLogLines("commondata database read error:no such table: useraccount"), 2);
}

TEST_F(UserAccountStoreTest, HeadImagesAreFilesNamedByNumericUidsOnly) {
  QImage image(4, 4, QImage::Format_ARGB32);
  // The colour is partly transparent, so the comparison after loading also covers the alpha
  // channel.
  image.fill(QColor(10, 20, 30, 200));
  store_.SaveHeadImage("1001", image, /*retry=*/false);
  EXPECT_TRUE(std::filesystem::exists(Path("data/pic/1001.png")));
  EXPECT_EQ(store_.LoadHeadImage("1001", false).pixelColor(1, 1), QColor(10, 20, 30, 200));

  // Taken as a path from data/pic, this name would lead two folders up, to escape.png beside data.
  // That is the place checked next.
  store_.SaveHeadImage("../../escape", image, /*retry=*/false);
  EXPECT_FALSE(std::filesystem::exists(Path("escape.png")));
  EXPECT_TRUE(store_.LoadHeadImage("../../escape", false).isNull());
  // A well-formed uid without a file gives a null image too, the same answer as a refused name.
  EXPECT_TRUE(store_.LoadHeadImage("2002", false).isNull());
}

TEST_F(UserAccountStoreTest, AccountsOfTheOldStoreMoveOverOnceWithDigestsInsteadOfPasswords) {
  OpenCommonDb(ConfigDir());
  QImage image(2, 2, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  image.save(&buffer, "PNG");
  {
    SQLite::Database db = db::OpenDatabase(CommonDbPath(""), CommonDbKey());
    SQLite::Statement insert(db, "INSERT INTO account VALUES (?, ?, ?, ?, ?, ?, ?)");
    struct Old {
      const char* jid;
      const char* name;
      const char* password;
      int64_t logintime;
    };
    // The last number is how many seconds ago the log-in was, so Bob at 100 is more recent than
    // Ann at 200. His empty password stands for one that was not saved.
    for (const Old& old : {Old{"1001@chat.zarn.im", "ann@example.org", "secret", 200},
                           Old{"1002@chat.zarn.im", "bob@example.org", "", 100}}) {
      insert.bind(1, old.jid);
      insert.bind(2, old.name);
      insert.bind(3, old.password);
      insert.bind(4, 0);
      insert.bind(5, 5);
      insert.bind(6, png.constData(), static_cast<int>(png.size()));
      insert.bind(7, ToFrameworkTimeCount(QDateTime::currentDateTime()) - old.logintime);
      insert.exec();
      // SQLite takes new bindings only after a reset, so the second account could not be inserted
      // without it.
      insert.reset();
    }
  }
  ASSERT_TRUE(MigrateCommonAccounts(store_));
  EXPECT_FALSE(MigrateCommonAccounts(store_));  // the store holds accounts now
  ASSERT_TRUE(Settle(store_));

  std::vector<UserAccountInfo> ann;
  ASSERT_TRUE(store_.Find(kProduct, "1001", ann));
  ASSERT_EQ(ann.size(), 1u);
  // The older store held the plain password; the new one gets its MD5 digest in hex, and the
  // length 6 is counted from "secret".
  EXPECT_EQ(ann[0].pwdmd5.Reveal(),
            QCryptographicHash::hash("secret", QCryptographicHash::Md5).toHex().toStdString());
  EXPECT_EQ(ann[0].pwdlength, 6);
  EXPECT_TRUE(ann[0].savepwd);
  EXPECT_EQ(ann[0].head_image.pixelColor(0, 0), QColor(Qt::red));
  std::vector<UserAccountInfo> bob;
  ASSERT_TRUE(store_.Find(kProduct, "1002", bob));
  ASSERT_EQ(bob.size(), 1u);
  // No password in the older record means that none is marked as saved in the new one.
  EXPECT_FALSE(bob[0].savepwd);
  // The new record keeps the uid, and the full jid is built from it again.
  EXPECT_EQ(ToLoginInfo(bob[0]).jid, "1002@chat.zarn.im");

  std::vector<LoginInfo> old;
  LoadCommonAccounts(old);
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[0].name, "bob@example.org");  // latest log-in first
  EXPECT_TRUE(old[0].password.empty());
  EXPECT_TRUE(old[1].password.empty());  // the plain password is gone from the old file
}

// The real desktop path: digests go to a Secret Service (none reaches a file), and each one is
// asked of the service once per store: a store keeps answering after the service went away.
TEST_F(UserAccountStoreTest, DigestsLiveInTheSecretServiceAndAreAskedForOncePerStore) {
  ASSERT_TRUE(testing_support::PrivateSecretService::Available())
      << "dbus-daemon or gnome-keyring-daemon is not installed (./x setup installs it)";
  // The service keeps its data in the test's own folder, so the keyring of whoever runs the tests
  // is left alone.
  testing_support::PrivateSecretService service(dir_ / "keyring");
  ASSERT_TRUE(service.running());
  UserAccountStore writer;
  ASSERT_TRUE(writer.CreateTable(Path("desktop")));
  ASSERT_TRUE(writer.Add(Account("ann@example.org", "1001")));
  ASSERT_TRUE(writer.Add(Account("13800000000", "1001")));
  // The writer's digests must have arrived before a second store opens the same folder and asks
  // for them.
  ASSERT_TRUE(Settle(writer));
  EXPECT_FALSE(std::filesystem::exists(Path("desktop/commondata.secrets")));

  UserAccountStore reader;
  ASSERT_TRUE(reader.CreateTable(Path("desktop")));
  ASSERT_TRUE(Settle(reader));  // the table's digests are asked of the keyring as it opens
  std::vector<UserAccountInfo> first;
  ASSERT_TRUE(reader.Find(kProduct, "1001", first));
  // Stopped between the two lookups: the second can only be answered from what the reader already
  // holds.
  service.StopKeyring();
  std::vector<UserAccountInfo> again;
  ASSERT_TRUE(reader.Find(kProduct, "1001", again));
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(again.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(first[i].pwdmd5.Reveal(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(again[i].pwdmd5.Reveal(), first[i].pwdmd5.Reveal());
  }
}

// The old file's password of each jid after a migration into `store`.
std::map<std::string, std::string> MigratedPasswords(UserAccountStore& store,
                                                     const std::string& old_folder) {
  std::filesystem::create_directories(old_folder);
  // Makes this folder's database the current one, so that CommonDbPath below leads to it and each
  // call of this helper works on its own file.
  OpenCommonDb(old_folder);
  {
    SQLite::Database db = db::OpenDatabase(CommonDbPath(""), CommonDbKey());
    // Dora's record has no log-in name, which the new store refuses.
    db.exec(
        "INSERT INTO account(jid,name,passwd,autologin,show,logintime) VALUES "
        "('1001@chat.zarn.im','ann@example.org','secret',0,5,1),"
        "('1004@chat.zarn.im','','kept',0,5,1)");
  }
  EXPECT_TRUE(MigrateCommonAccounts(store));
  EXPECT_TRUE(Settle(store));  // each password is blanked once the keyring answered
  std::map<std::string, std::string> passwords;
  // Opened afresh after Settle, to see the passwords as they stand once the migration has
  // finished.
  SQLite::Database db = db::OpenDatabase(CommonDbPath(""), CommonDbKey());
  SQLite::Statement query(db, "SELECT jid, passwd FROM account");
  while (query.executeStep()) {
    passwords[query.getColumn(0).getString()] = query.getColumn(1).getString();
  }
  return passwords;
}

TEST_F(UserAccountStoreTest, MigrationBlanksOnlyThePasswordsWhoseDigestTheNewStoreHolds) {
  using Passwords = std::map<std::string, std::string>;
  // Ann's password is blanked because its digest has arrived in the keyring. The record without a
  // name was never taken over, so its password must stay.
  EXPECT_EQ(MigratedPasswords(store_, Path("old")),
            (Passwords{{"1001@chat.zarn.im", ""}, {"1004@chat.zarn.im", "kept"}}));

  // A store whose keyring takes nothing: the secrets file cannot be written.
  std::filesystem::create_directories(Path("refusing/commondata.secrets"));
  // A folder stands where the secrets file would go, so every write to that file fails.
  UserAccountStore refusing{platform::Keyring::Backend::kFileOnly};
  ASSERT_TRUE(refusing.CreateTable(Path("refusing")));
  // The migration itself still succeeds, but Ann's plain password stays: blanking it without a
  // stored digest would lose it for good.
  EXPECT_EQ(MigratedPasswords(refusing, Path("old-refused")),
            (Passwords{{"1001@chat.zarn.im", "secret"}, {"1004@chat.zarn.im", "kept"}}));
}

}  // namespace
}  // namespace jwtalk
