// One keystroke of the main panel's friend search over 5,000 buddies (Latin and Chinese names,
// some of forty "行"), query "zh": from the delayed search to the popup fitted to its matches.
// Target, for the "h" typed after "z": at most 30 ms, and at most 4 times the bare
// MatchNamePinyin loop over the same names measured in the same run (counter "vs_bare_loop").
// "z" and "zh" find the same 1,690 names here; the Backspace from "zha" to "zh", which brings
// back the rows "zha" had dropped, is measured beside it without a target. Run each on its own
// (--benchmark_filter): a second set-up in one process works on a scattered heap and runs slower.
#include "base/pinyin_search.h"
#include "base/thread_pool.h"
#include "contacts/bench_contacts.h"
#include "contacts/buddy_tree.h"
#include "ctrls/qt_bench_app.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_wnd_client.h"
#include "storage/common_accounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kSurnames[] = {"张", "李", "王", "赵", "陈", "刘", "杨", "黄"};
const char* const kGiven[] = {"Tom", "Anna", "Lee", "Zhang", "Maria", "Chen", "Sam", "Olivia"};

std::string NameOf(int i) {
  if (i % 100 == 0) {
    std::string run;
    for (int k = 0; k < 40; ++k) run += "行";
    return run;
  }
  if (i % 2 == 0) {
    return std::string(kSurnames[i % 8]) + "小" + kSurnames[(i / 8) % 8];
  }
  return std::string(kGiven[i % 8]) + " Smith " + std::to_string(i);
}

// The Client as the main panel sees it, with nothing but the contacts.
class PanelClient : public jwtalk::MainWndClient {
 public:
  explicit PanelClient(bench_support::BenchContacts& contacts) : contacts_(contacts) {}
  bool IsQuitting() const override { return false; }
  int GetPumpState() const override { return 1; }
  std::string GetSelfUid() const override { return "1000"; }
  jwtalk::DataManager* GetDataManager() const override { return contacts_.GetDataManager(); }
  jwtalk::UserConfigManager& GetUserConfig() override { return contacts_.GetUserConfig(); }
  contacts::ContactsClient* GetContactsClient() override { return &contacts_; }
  void RegisterBuddyTree(contacts::BuddyTree&) override {}
  void RegisterOrganTree(contacts::OrganTree&) override {}
  // The search measured here opens no applications tab.
  jwtalk::AppDownloader* GetAppDownloader() override { return nullptr; }
  int GetPendingMessageCount() const override { return 0; }
  bool HasPendingMessages(const std::string&) const override { return false; }
  int GetLastLoginError() const override { return 0; }
  const jwtalk::LoginInfo& GetLastLoginInfo() const override { return login_; }
  bool CheckStart(const std::string&) override { return true; }
  bool LogIn(const jwtalk::LoginInfo&) override { return true; }
  void Quit() override {}
  void ShowConfigWindow(int) override {}
  void SetNoInputTimeout(bool, int) override {}
  void ShowBalloon(const std::string&, const std::string&, int) override {}
  void SetMainHotKey(int, bool) override {}
  void SetPromptOpen(bool) override {}
  jwtalk::FeedSession* GetFeedSession() const override { return nullptr; }
  void RegisterFeedList(jwtalk::FeedList& /*list*/) override {}
  void SetOwnHeadImage(const QImage&) override {}
  void SetStatusText(const std::string&) override {}
  jwbase::ThreadPool& GetThreadPool() override {
    pool_.Start(1);
    return pool_;
  }
  std::shared_ptr<jwapi::RestClient> GetRestClient() override { return nullptr; }
  void PostFeedReply(const jwtalk::FeedReplyRequest&) override {}
  void ShowMainWindow() override {}
  void OpenHomePage() override {}
  void OpenOwnProfilePage() override {}
  void ShowNotificationCenter() override {}
  std::unique_ptr<QWidget> MakeInitPanel(QWidget*) override { return nullptr; }
  void BuildMainMenu(QMenu&) override {}
  void BuildStatusMenu(QMenu&) override {}
  void BuildProfileMenu(QMenu&) override {}
  void BuildAccountMenu(QMenu&) override {}
  int GetBuddyApplyCount() const override { return 0; }
  void OpenWebPage(const std::string&) override {}
  void ShowNotePad() override {}
  void RunShareTest() override {}

 private:
  bench_support::BenchContacts& contacts_;
  jwtalk::LoginInfo login_;
  jwbase::ThreadPool pool_;
};

// The search for "zh" right after the one for `before`.
void BM_FriendSearchKeystroke(benchmark::State& state, const char* before) {
  bench_support::App("friend_search_bench");
  bench_support::BenchContacts contacts(5000, 20, NameOf, 1);
  PanelClient client(contacts);
  jwtalk::MainPanel panel(client);
  panel.resize(363, 650);
  panel.main_tabs().SetActiveTab(jwtalk::kFriendsTab);
  panel.show();
  // The lists' first fill, outside the measurement.
  panel.category_tree(jwtalk::kMyFriends)->ResetAll();
  (void)jwbase::MatchNamePinyin("张", "zh");  // the reading table, loaded on the first search

  std::vector<double> search_ms;
  for (auto _ : state) {
    state.PauseTiming();
    panel.search_edit().setText(QString::fromUtf8(before));
    panel.RunFriendSearch();
    // What the event loop does before the next key: the list is laid out and painted.
    QCoreApplication::sendPostedEvents();
    panel.search_edit().setText(QStringLiteral("zh"));
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    panel.RunFriendSearch();
    search_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    benchmark::DoNotOptimize(panel.search_window().height());
  }
  // The bare loop over the same names, in the same run.
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back(NameOf(i));
  std::vector<double> bare_ms;
  for (int round = 0; round < 9; ++round) {
    QElapsedTimer timer;
    timer.start();
    int matches = 0;
    for (const std::string& name : names) matches += jwbase::MatchNamePinyin(name, "zh") ? 1 : 0;
    benchmark::DoNotOptimize(matches);
    bare_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  const double search = median(search_ms);
  const double bare = median(bare_ms);
  state.counters["search_ms"] = search;
  state.counters["bare_loop_ms"] = bare;
  state.counters["vs_bare_loop"] = bare > 0 ? search / bare : 0;
  state.counters["popup_height"] = panel.search_window().height();
  panel.search_window().hide();
}

BENCHMARK_CAPTURE(BM_FriendSearchKeystroke, h_after_z, "z")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_FriendSearchKeystroke, backspace_after_zha, "zha")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
