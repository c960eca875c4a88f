// The organization directory's hot paths, with their targets: a directory of 5,000 persons in
// 200 units decrypted and read at most 100 ms; the tree filled from it, every person linked to a
// contact of a model that a grouped friend tree and an all-buddies list watch, at most 300 ms;
// one rebuild for a search keystroke at most 30 ms.
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_tree.h"
#include "contacts/contacts_client.h"
#include "contacts/directory_fixture.h"
#include "contacts/organ_tree.h"
#include "contacts/organization.h"
#include "ctrls/qt_bench_app.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kPersons = 5000;
constexpr int kUnits = 200;

// Hands the trees a real model, configuration and organization; the remaining calls do nothing or
// answer null or a fixed address.
class OrganBenchClient : public contacts::ContactsClient {
 public:
  OrganBenchClient() {
    // The settings are made before SetUser and Load, so that both already run with the temporary
    // directory configured.
    jwbase::AppConfig().SetValue("run.config-dir", dir_.path().toStdString());
    jwbase::AppConfig().SetValue("main.feed-path", std::string());
    // Has to be the same key that EncryptedLargeDirectory encrypts with, or the directory cannot
    // be decrypted.
    jwbase::AppConfig().SetValue(contacts::kOrganizationCipherKey,
                                 std::string(directory_fixture::kTestKeyHex));
    config_.SetUser("1000");
    model_ = std::make_unique<jwtalk::DataManager>("-1000@chat.zarn.im");
    model_->Load();
  }
  jwtalk::DataManager* GetDataManager() override { return model_.get(); }
  jwtalk::UserConfigManager& GetUserConfig() override { return config_; }
  jwbase::CachedHeadDownloader* GetHeadDownloader(int) override { return nullptr; }
  void OpenWebPage(const std::string&) override {}
  std::string GetWebSite() override { return "https://www.zarn.test/"; }
  void RequestVCard(jwtalk::Buddy&) override {}
  void SendRosterUpdate(const std::string&, const std::string&) override {}
  void PostRoster(int, const contacts::RosterRequest&) override {}
  void PostBlacklist(const std::vector<std::string>&) override {}
  void OpenChatWith(const jwtalk::Buddy&) override {}
  void ShowUserFeeds(int64_t, const std::string&) override {}
  contacts::Organization* GetOrganization() override { return organization; }

  // Not owned: it points to an Organization local to the benchmark and stays null until one is
  // assigned, which has to happen before an OrganTree loads.
  contacts::Organization* organization = nullptr;

 private:
  // Declared first and so destroyed last: the directory is removed only after the model and the
  // configuration are gone.
  QTemporaryDir dir_;
  jwtalk::UserConfigManager config_;
  std::unique_ptr<jwtalk::DataManager> model_;
};

std::string EncryptedLargeDirectory() {
  return directory_fixture::EncryptDirectoryBytes(
      directory_fixture::TestKey(), directory_fixture::LargeDirectoryXml(kPersons, kUnits));
}

void BM_DecryptAndParseDirectory(benchmark::State& state) {
  bench_support::App("organization_bench");
  OrganBenchClient client;
  const std::string body = EncryptedLargeDirectory();
  for (auto _ : state) {
    // A new object each round, so that no parse meets the persons left by an earlier one.
    contacts::Organization org(&client);
    benchmark::DoNotOptimize(org.Parse(body));
  }
}
BENCHMARK(BM_DecryptAndParseDirectory)->Unit(benchmark::kMillisecond);

// A fresh account each round: the persons become new contacts, which the friend lists follow.
void BM_PopulateWithWatchingLists(benchmark::State& state) {
  bench_support::App("organization_bench");
  const std::string body = EncryptedLargeDirectory();
  for (auto _ : state) {
    state.PauseTiming();
    OrganBenchClient client;
    contacts::Organization org(&client);
    // Feeds the body in as a finished request with status 200, so decrypting and parsing fall into
    // the untimed set-up.
    org.OnRequestDone(200, body);
    client.organization = &org;
    contacts::BuddyTree grouped;
    grouped.WhenFilter = [](const jwtalk::Buddy*, const std::string*) { return true; };
    grouped.SetClient(&client);
    contacts::BuddyTree all;
    all.SetListMode(true);
    all.WhenFilter = grouped.WhenFilter;
    all.SetClient(&client);
    // Both lists are filled before the timing starts, so the contacts that Load adds reach them as
    // changes to a finished list, not as part of their first build.
    grouped.ResetAll();
    all.ResetAll();
    contacts::OrganTree tree;
    tree.resize(260, 600);
    tree.SetClient(&client);
    state.ResumeTiming();
    tree.Load();
    // Inside the timed part, so that work which Load leaves to the event loop is counted too.
    QCoreApplication::processEvents();
    state.PauseTiming();
    // The trees let go of the client while it, its model and the organization are still alive.
    tree.Detach();
    grouped.Detach();
    all.Detach();
    // The timer has to be running when the round ends, because the next round begins by pausing
    // it.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PopulateWithWatchingLists)->Unit(benchmark::kMillisecond);

void BM_RebuildPerKeystroke(benchmark::State& state) {
  bench_support::App("organization_bench");
  OrganBenchClient client;
  contacts::Organization org(&client);
  org.OnRequestDone(200, EncryptedLargeDirectory());
  client.organization = &org;
  contacts::OrganTree tree;
  tree.resize(260, 600);
  tree.SetClient(&client);
  tree.Load();
  tree.search_active = true;
  int round = 0;
  for (auto _ : state) {
    // The prefix cycles from "Person 20" to "Person 29" (round 13 gives "Person 23"), so
    // consecutive rebuilds filter for different text.
    const std::string typed = "Person 2" + std::to_string(round++ % 10);
    // The text is captured by value because the tree keeps the filter after this round's string is
    // gone. rfind with position 0 tests the start of the name alone: "Person 231" passes for
    // "Person 23", "Person 123" does not.
    tree.filter = [typed](const std::string& name) { return name.rfind(typed, 0) == 0; };
    tree.Rebuild();
  }
  tree.Detach();
}
BENCHMARK(BM_RebuildPerKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
