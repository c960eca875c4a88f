// The log-in settings of an account and the saved account made from them.

#include "storage/common_accounts.h"
#include "storage/user_account_store.h"

#include <gtest/gtest.h>

#include <sstream>

namespace jwtalk {
namespace {

TEST(LoginRecords, DefaultsAndEmptiness) {
  LoginInfo login;
  EXPECT_EQ(login.show, 5);
  EXPECT_TRUE(login.autologin);
  EXPECT_TRUE(login.savepwd);
  EXPECT_FALSE(login.remember);
  EXPECT_TRUE(login.IsEmpty());
  // A name alone still counts as empty; either a digest or a typed password is needed as well.
  login.name = "user@example.org";
  EXPECT_TRUE(login.IsEmpty());  // nothing to log in with
  login.pwdmd5 = jwbase::SecretString("0123456789abcdef0123456789abcdef");
  EXPECT_FALSE(login.IsEmpty());
  // Clearing the digest lets the next check rest on the password alone.
  login.pwdmd5 = {};
  login.password = jwbase::SecretString("secret");
  EXPECT_FALSE(login.IsEmpty());

  const UserAccountInfo account;
  // The saved record starts from other defaults than the log-in settings: show is 1 instead of 5,
  // and automatic log-in is off instead of on.
  EXPECT_EQ(account.show, 1);
  EXPECT_TRUE(account.logintime.isNull());
  EXPECT_FALSE(account.autologin);
}

TEST(LoginRecords, TheSavedAccountOfTheLogInSettings) {
  LoginInfo login;
  login.name = "user@example.org";
  login.jid = "4711@chat.zarn.im";
  login.password = jwbase::SecretString("abc");
  login.pwdmd5 = jwbase::SecretString("ffffffffffffffffffffffffffffffff");
  // Digest and length deliberately disagree with the three-letter password, so the checks below
  // show that both are worked out from the typed password when there is one.
  login.pwdlength = 9;
  login.show = 2;
  login.autologin = true;
  login.savepwd = false;
  login.logintime = QDateTime::fromSecsSinceEpoch(1700000000);
  const UserAccountInfo saved = ToUserAccountInfo(login, "jwtalk");
  EXPECT_EQ(saved.product, "jwtalk");
  EXPECT_EQ(saved.name, "user@example.org");
  // The uid is the part of the jid before the @ sign.
  EXPECT_EQ(saved.uid, "4711");
  EXPECT_EQ(saved.pwdmd5.Reveal(), "9098b617171e5464c43a69093fed6963");  // the typed password's
  EXPECT_EQ(saved.pwdlength, 3);
  EXPECT_EQ(saved.show, 2);
  EXPECT_TRUE(saved.autologin);
  EXPECT_FALSE(saved.savepwd);
  EXPECT_EQ(saved.logintime, login.logintime);

  login.password = {};  // a remembered account: its own digest and length stay
  const UserAccountInfo remembered = ToUserAccountInfo(login, "jwtalk");
  EXPECT_EQ(remembered.pwdmd5.Reveal(), "ffffffffffffffffffffffffffffffff");
  EXPECT_EQ(remembered.pwdlength, 9);
}

TEST(LoginRecords, CopiesStayApartAndSecretsPrintMasked) {
  LoginInfo login;
  login.name = "a";
  login.password = jwbase::SecretString("topsecret");
  LoginInfo copy = login;
  login.name = "b";
  EXPECT_EQ(copy.name, "a");
  std::ostringstream out;
  out << copy.password << " " << copy.pwdmd5;
  // The digest was never set, yet it prints the same mask as the password, so the output does not
  // tell whether a secret is present.
  EXPECT_EQ(out.str(), "*** ***");
}

}  // namespace
}  // namespace jwtalk
