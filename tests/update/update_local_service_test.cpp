/*
 * Runs the update check against a web service started on this machine and judges it by the states
 * signalled, the service's request log and the files left in the update folder. Check starts a
 * service, puts its CA certificate into the process-wide settings, starts an AutoUpdate and
 * processes events until no HTTP request is alive. The last test carries on from the downloaded
 * package, through a start-up in a forked child, to the new program's own record.
 */
#include "base/async_http_request.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "support/local_service.h"
#include "support/wait_until.h"
#include "update/auto_update.h"
#include "update/live_update.h"
#include "update_test_env.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace update {
namespace {

namespace fs = std::filesystem;
using testing_support::LocalService;

// The states are kept as plain integers so that a run compares with a list of numbers. The
// has_slots base disconnects on destruction; in Check the log is declared after the update, so it
// goes first and leaves no dangling slot.
class StateLog : public sigslot::has_slots<> {
 public:
  void OnState(LiveUpdate::STATE state) { states.push_back(static_cast<int>(state)); }
  std::vector<int> states;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The local service as the update server: its own key pair and settings, a stand-in install.
class UpdateLocalService : public ::testing::Test {
 protected:
  // The settings belong to the whole process, so without this the service's CA bundle would reach
  // tests that run later.
  ~UpdateLocalService() override { jwbase::SetServiceSettings(saved_); }

  // Starts the service and runs one check against it; the states it went through.
  std::vector<int> Check(LocalService::Options options) {
    options.half = LocalService::Half::kWebOnly;
    service_ = std::make_unique<LocalService>(
        install_.program_folder().parent_path() / ("service" + std::to_string(++services_)),
        options);
    EXPECT_TRUE(service_->Start());
    // Starting from the saved copy means that a second Check in one test carries nothing over from
    // the first.
    jwbase::ServiceSettings settings = saved_;
    settings.ca_bundle = service_->ca_cert().string();
    jwbase::SetServiceSettings(settings);
    EXPECT_EQ(service_->Setting("update_server"), service_->web_url() + "update/");
    AutoUpdate update("Zarn", "1.127", install_.base_folder(),
                      {install_.program_folder(), "zarn", service_->Setting("update_public_key"),
                       service_->Setting("update_server")});
    StateLog log;
    update.SignalState.connect(&log, &StateLog::OnState);
    update.Start();
    // Start leaves requests running, and their answers arrive through the event loop, so the
    // states are complete only once no request is left.
    EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
        [] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == 0; },
        std::chrono::seconds(60)));
    return log.states;
  }

  [[nodiscard]] std::string RequestLog() const {
    return ReadText(service_->state() / "web-requests.jsonl");
  }

  const jwbase::ServiceSettings saved_ = jwbase::GetServiceSettings();
  update_test::TestInstall install_;
  // Declared after install_, so it is destroyed first: the service's state folder lies inside the
  // install's temporary folder.
  std::unique_ptr<LocalService> service_;
  int services_ = 0;  // each run has a state folder of its own
};

TEST_F(UpdateLocalService, OffersTheRunningVersionByDefault) {
  EXPECT_EQ(Check({}), (std::vector<int>{1, 7, 2}));
  EXPECT_EQ(jwbase::AppConfig().GetString("update.time"), "1765000000");
  const std::string log = RequestLog();
  // The closing quote in the search text matters: without it the request for upgrade.xml.sig would
  // also satisfy the search for upgrade.xml.
  EXPECT_NE(log.find("/update/Zarn/1.127/upgrade.xml\""), std::string::npos) << log;
  EXPECT_NE(log.find("/update/Zarn/1.127/upgrade.xml.sig\""), std::string::npos) << log;
  EXPECT_EQ(log.find("/update/packages/"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_empty(install_.update_folder()));
}

TEST_F(UpdateLocalService, FailingAnswersTakeTheFallbackAndTheSingleRetry) {
  EXPECT_EQ(Check({.update_status = "404"}), (std::vector<int>{1, 3, 1, 7, 2}));
  // The fallback address has no version in it, which tells it apart from /update/Zarn/1.127/.
  EXPECT_NE(RequestLog().find("/update/Zarn/upgrade.xml.sig\""), std::string::npos);
  // A plain assignment in Check would build the second service while the first still exists; the
  // reset ends the first one beforehand.
  service_.reset();
  const fs::path offered = install_.program_folder().parent_path() / "offered";
  fs::create_directories(offered);
  EXPECT_EQ(Check({.offer_update = offered, .update_status = "500"}),
            (std::vector<int>{1, 7, 2, 4, 6, 4, 6}));
  EXPECT_TRUE(fs::is_empty(install_.update_folder()));
}

// The whole way: the newer version the service offers is downloaded, handed over at the next
// start, swapped in by the updater and started.
TEST_F(UpdateLocalService, AnOfferedVersionRunsAfterTheNextStart) {
  const fs::path offered = install_.program_folder().parent_path() / "offered";
  fs::create_directories(offered / "data");
  std::ofstream(offered / "zarn") << update_test::ProgramScript("1.128", install_.record());
  fs::permissions(offered / "zarn", fs::perms(0755));
  std::ofstream(offered / "data/notes.txt") << "new";
  EXPECT_EQ(Check({.offer_update = offered}), (std::vector<int>{1, 7, 2, 4, 5}));
  ASSERT_TRUE(fs::exists(install_.update_folder() / "complete_1.128.mar"));

  // A successful ApplyPendingUpdate expects the calling program to end, hence a process of its
  // own. It leaves by _exit, so the child never runs the fixture's teardown on folders the parent
  // still uses.
  const pid_t child = ::fork();
  if (child == 0) {
    AutoUpdate start_up(
        "Zarn", "1.127", install_.base_folder(),
        {install_.program_folder(), "zarn", service_->Setting("update_public_key")});
    ::_exit(start_up.ApplyPendingUpdate() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child's exit code only says that the updater was started. The swap and the relaunch happen
  // in other processes, so the record file has to be polled.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !install_.RecordLines().empty(); },
                                         std::chrono::seconds(60)));
  EXPECT_EQ(install_.RecordLines(), std::vector<std::string>{"1.128 relaunch=1"});
  EXPECT_EQ(ReadText(install_.program_folder() / "data/notes.txt"), "new");
  // Reading this without a further wait relies on the updater writing its status before it starts
  // the program.
  EXPECT_EQ(install_.StatusText(), "succeeded\n");
}

}  // namespace
}  // namespace update
