#pragma once

#include "base/pinyin_search.h"
#include "base/thread_pool.h"
#include "contacts/bench_contacts.h"
#include "mainwnd/main_wnd_client.h"
#include "storage/common_accounts.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace bench_support {

inline const char* const kSurnames[] = {"张", "李", "王", "赵", "陈", "刘", "杨", "黄"};
inline const char* const kGiven[] = {"Tom",   "Anna", "Lee", "Zhang",
                                     "Maria", "Chen", "Sam", "Olivia"};

// The 5,000 friends of the search benchmarks: Latin and Chinese names, every hundredth forty
// times "行".
inline std::string FriendNameOf(int i) {
  // Tested before the even case, which would otherwise take these too, as multiples of 100 are
  // even. All of them get the same string, so names are not unique.
  if (i % 100 == 0) {
    std::string run;
    for (int k = 0; k < 40; ++k) run += "行";
    return run;
  }
  // For i = 10 the indexes are 10 % 8 = 2 and 10 / 8 = 1, giving "王小李". An even i reaches only
  // every other surname in first place, and the pattern repeats every 64.
  if (i % 2 == 0) {
    return std::string(kSurnames[i % 8]) + "小" + kSurnames[(i / 8) % 8];
  }
  // The number keeps these names distinct: i = 11 gives "Zhang Smith 11".
  return std::string(kGiven[i % 8]) + " Smith " + std::to_string(i);
}

// Sorts its own copy, so the caller's order stays. There must be at least one value; with an even
// count the upper middle one is taken, for 20 values the eleventh smallest.
inline double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median of nine rounds of the bare MatchNamePinyin loop over the first `count` friends.
inline double BareMatchLoopMs(int count, const std::string& query) {
  // Built ahead of the rounds, so that making the strings is not timed.
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(FriendNameOf(i));
  std::vector<double> rounds_ms;
  for (int round = 0; round < 9; ++round) {
    QElapsedTimer timer;
    timer.start();
    int matches = 0;
    for (const std::string& name : names) matches += jwbase::MatchNamePinyin(name, query) ? 1 : 0;
    // Uses the count, so that the compiler cannot drop the loop as dead code.
    benchmark::DoNotOptimize(matches);
    rounds_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  return MedianOf(rounds_ms);
}

// The Client as the main panel and the status windows see it, with nothing but the contacts.
class PanelClient : public jwtalk::MainWndClient {
 public:
  // Only a reference is kept, so the contacts must outlive this client.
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
  QImage GetOwnHeadImage() const override { return {}; }
  void SetStatusText(const std::string&) override {}
  jwbase::ThreadPool& GetThreadPool() override {
    // Started on request, not in the constructor.
    pool_.Start(1);
    return pool_;
  }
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

}  // namespace bench_support
