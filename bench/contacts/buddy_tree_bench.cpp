// The friend tree's hot paths, with their targets: a rebuild of 1,000 buddies in 20 groups
// with the first paint at most 100 ms; one presence change until its row is repainted at most
// 1 ms; a page step through the 1,000 rows at most 16 ms; a search refill over 5,000 names at
// most 30 ms, beside the bare name-matching loop over the same names.
#include "base/pinyin_search.h"
#include "contacts/bench_contacts.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/at_search.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_tree.h"
#include "contacts/contacts_client.h"
#include "contacts/search_tree.h"
#include "ctrls/qt_bench_app.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Names take a surname only for odd i, so just entries 1, 3, 5 and 7 are used (李, 赵, 刘, 黄); the %
// 8 in BenchClient has to match the table's length.
const char* const kSurnames[] = {"张", "李", "王", "赵", "陈", "刘", "杨", "黄"};

// A model of `count` buddies in `groups` groups, a third of them online.
class BenchClient : public bench_support::BenchContacts {
 public:
  BenchClient(int count, int groups)
      : BenchContacts(
            count, groups,
            [](int i) {
              // For i = 10 the name is "friend 10"; for i = 11, 11 % 8 = 3 gives "赵小11". One name
              // in eight thus has the pinyin initials z and x that the search benchmarks look for.
              return i % 2 ? std::string(kSurnames[i % 8]) + "小" + std::to_string(i)
                           : "friend " + std::to_string(i);
            },
            3) {}
};

// Rendering into an image works on a tree that was never shown; allocating the image is part of
// the measured time.
void Paint(QWidget& tree) {
  QImage target(tree.size(), QImage::Format_ARGB32_Premultiplied);
  tree.render(&target);
}

void Attach(contacts::BuddyTree& tree, BenchClient& client) {
  tree.WhenFilter = [](const jwtalk::Buddy*, const std::string*) { return true; };
  tree.resize(260, 600);
  tree.SetClient(&client);
}

void BM_ResetAllAndFirstPaint(benchmark::State& state) {
  bench_support::App("buddy_tree_bench");
  BenchClient client(1000, 20);
  contacts::BuddyTree tree;
  Attach(tree, client);
  for (auto _ : state) {
    tree.ResetAll();
    Paint(tree);
  }
}
BENCHMARK(BM_ResetAllAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_PresenceChangeRepaint(benchmark::State& state) {
  bench_support::App("buddy_tree_bench");
  BenchClient client(1000, 20);
  contacts::BuddyTree tree;
  Attach(tree, client);
  tree.ResetAll();
  tree.show();
  // Handles the events queued by show() before the timing starts.
  QCoreApplication::processEvents();
  jwtalk::Buddy* buddy = client.GetDataManager()->GetBuddy("-10000@chat.zarn.im");
  // The row is looked up once, untimed, and its pointer serves every round, so the item has to
  // outlive the presence changes.
  const contacts::ItemBase* row = tree.FindItem(
      contacts::BuddyKey{buddy, &client.GetDataManager()->FindGroup("group 0")->name});
  int show = 0;
  for (auto _ : state) {
    // The value alternates 5, 0, 5, so no round repeats the one before it.
    client.SetShow(buddy, show = show == 0 ? 5 : 0);
    // The line is asked for again after the change, in case the row has moved. repaint() paints at
    // once, where update() would leave the painting to the event loop, outside the measured time.
    tree.viewport()->repaint(tree.GetLineRect(tree.GetNodeLine(row->node())));
  }
}
BENCHMARK(BM_PresenceChangeRepaint)->Unit(benchmark::kMicrosecond);

void BM_PageStep(benchmark::State& state) {
  bench_support::App("buddy_tree_bench");
  BenchClient client(1000, 20);
  contacts::BuddyTree tree;
  Attach(tree, client);
  tree.ResetAll();
  tree.show();
  QCoreApplication::processEvents();
  const int page = tree.viewport()->height();
  int y = 0;
  for (auto _ : state) {
    // With a page of 600 and a total height of 20,000, y climbs to 19,800; the next step would
    // give 20,400, so it returns to 0.
    y = y + page > tree.GetTotalHeight() ? 0 : y + page;
    tree.ScrollTo(y);
    tree.viewport()->repaint();
  }
}
BENCHMARK(BM_PageStep)->Unit(benchmark::kMillisecond);

void BM_SearchRefill(benchmark::State& state) {
  bench_support::App("buddy_tree_bench");
  BenchClient client(5000, 20);
  contacts::SearchTree tree;
  // The same match as in BM_BareNameMatching, over as many names, so the gap between the two times
  // is what the tree adds.
  tree.WhenFilter = [](const jwtalk::Buddy* buddy, const std::string*) {
    return jwbase::MatchNamePinyin(buddy->GetDisplayName(), "zx");
  };
  tree.resize(220, 400);
  tree.SetClient(&client);
  tree.SetSearchMode(true);
  tree.SetListMode(true);
  for (auto _ : state) {
    tree.ResetAll();
  }
}
BENCHMARK(BM_SearchRefill)->Unit(benchmark::kMillisecond);

void BM_BareNameMatching(benchmark::State& state) {
  bench_support::App("buddy_tree_bench");
  BenchClient client(5000, 20);
  const std::vector<jwtalk::Buddy*> buddies = client.GetDataManager()->GetBuddies();
  for (auto _ : state) {
    int matched = 0;
    for (const jwtalk::Buddy* buddy : buddies) {
      matched += jwbase::MatchNamePinyin(buddy->GetDisplayName(), "zx") ? 1 : 0;
    }
    // Keeps the compiler from dropping the loop, whose count nothing else uses.
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_BareNameMatching)->Unit(benchmark::kMillisecond);

}  // namespace
