#include "base/hex_digest.h"
#include "config/config_impl.h"
#include "signed_on_client_test.h"
#include "storage/user_account_store.h"
#include "support/secret_service.h"
#include "support/wait_until.h"

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>

namespace jwtalk {
namespace {

using testing_support::PrivateSecretService;
using testing_support::WaitUntilProcessingEvents;

constexpr auto kDeadline = std::chrono::seconds(30);

// A desktop whose keyring is locked and whose password question nobody answers, as on a new
// "login" keyring no one unlocks: the sign-on gives the account's digest to that keyring.
class ClientLockedKeyringTest : public SignedOnClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrivateSecretService::Available());
    service_ = std::make_unique<PrivateSecretService>(keyring_dir_ / "keyring",
                                                      PrivateSecretService::Options{true});
    ASSERT_TRUE(service_->running());
    SignedOnClientTest::SetUp();  // returns only once the sign-on has returned
  }

  testing_support::TempDir keyring_dir_;
  std::unique_ptr<PrivateSecretService> service_;
};

TEST_F(ClientLockedKeyringTest, SignOnCompletesAndTheUiRunsWhileTheKeyringAsksNobody) {
  EXPECT_EQ(chat_->states, (std::vector<bool>{true}));
  EXPECT_EQ(jwbase::AppConfig().GetString("run.login_id"), "4711");

  UserAccountStore& store = GetUserAccountStore();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return service_->questions() == 1; }, kDeadline));
  ASSERT_TRUE(store.KeyringBusy());
  int ticks = 0;
  QTimer tick;
  tick.callOnTimeout([&] { ++ticks; });
  tick.start(10);
  // The keyring gives up its question after a few seconds; the UI thread works all along.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return !store.KeyringBusy(); }, kDeadline));
  EXPECT_GT(ticks, 0);

  // The digest went to the file only the user may read, and the keyring was asked once.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "commondata.secrets"));
  std::vector<UserAccountInfo> found;
  ASSERT_TRUE(store.Find("jwtalk", "4711", found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pwdmd5.Reveal(), jwbase::HexDigest(jwbase::DigestKind::kMd5, "tok"));
  EXPECT_EQ(service_->questions(), 1);
}

}  // namespace
}  // namespace jwtalk
