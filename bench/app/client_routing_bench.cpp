// The Client's routing of the friend list and presences into the contact model, against the
// same DataManager calls made directly: a roster of 1,000 friends (first load, then a refresh
// with 100 of them gone) and 1,000 presences. The Client ÷ direct time is what the routing
// costs on top of the model (1.5 or less is the target).
#include "app/client.h"
#include "config/config_impl.h"
#include "net/status.h"
#include "storage/data_manager.h"
#include "storage/user_account_store.h"
#include "support/temp_dir.h"
#include "talk/roster.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kFriends = 1000;
constexpr int kGone = 100;
constexpr char kDomain[] = "chat.bench.example";

// Timers that never fire: the benchmark only routes.
class IdleScheduler : public jwtalk::ClientScheduler {
 public:
  void Set(int, int, std::function<void()>) override {}
  void Kill(int) override {}
  void KillAll() override {}
};

std::string FriendJid(int i) { return std::to_string(20000 + i) + "@" + kDomain; }

std::vector<jwtalk::Roster> Roster(int count) {
  std::vector<jwtalk::Roster> items;
  for (int i = 0; i < count; ++i) {
    jwtalk::Roster item;
    item.jid = net::Jid(FriendJid(i));
    item.name = "Friend " + std::to_string(i);
    item.groups = {i % 2 == 0 ? "Work" : "Family"};
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<net::Status> Presences() {
  std::vector<net::Status> presences;
  for (int i = 0; i < kFriends; ++i) {
    net::Status status;
    status.jid = net::Jid(FriendJid(i) + "/pc");
    status.available = true;
    status.show = i % 2 == 0 ? net::Status::kShowOnline : net::Status::kShowAway;
    status.status_present = true;
    status.status = "status " + std::to_string(i);
    presences.push_back(std::move(status));
  }
  return presences;
}

struct Fixture {
  Fixture() {
    static int argc = 1;
    static char name[] = "client_routing_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
      new QCoreApplication(argc, argv);
    }
    jwbase::AppConfig().SetValue("run.config-dir", dir.path().string());
    jwtalk::GetUserAccountStore().CreateTable((dir / "data").string());
  }
  testing_support::TempDir dir;
};

Fixture& Env() {
  static Fixture fixture;
  return fixture;
}

std::unique_ptr<jwtalk::Client> MakeClient(const std::string& uid) {
  jwtalk::ClientParts parts;
  parts.scheduler = [](QObject*) { return std::make_unique<IdleScheduler>(); };
  parts.network_present = [] { return false; };
  auto client = std::make_unique<jwtalk::Client>(std::move(parts));
  client->CheckStart(uid);  // no token: the contact model only, no log-in
  return client;
}

// What OnRoster does to the model, written out directly.
void MergeDirectly(jwtalk::DataManager& data, const std::vector<jwtalk::Roster>& items) {
  std::set<const jwtalk::Buddy*> touched;
  for (const jwtalk::Roster& item : items) {
    jwtalk::Buddy* buddy = data.FindBuddy(item.jid);
    if (buddy != nullptr) {
      buddy->UpdateName(item.name);
      data.SetBuddyGroups(buddy, item.groups);
    } else {
      jwtalk::Buddy record(item.jid);
      record.name = item.name;
      buddy = data.AddBuddy(record, item.groups);
    }
    touched.insert(buddy);
  }
  for (jwtalk::Buddy* buddy : data.GetBuddies()) {
    if (touched.count(buddy) == 0 && buddy != data.GetSelf() && !data.IsStranger(buddy)) {
      data.MoveToStrangers(buddy);
    }
  }
}

void PresenceDirectly(jwtalk::DataManager& data, const net::Status& presence) {
  jwtalk::Buddy* buddy = data.FindBuddy(presence.jid.BareJid());
  jwtalk::Buddy copy;
  static_cast<jwtalk::BuddyValues&>(copy) = *buddy;
  copy.SetStatusText(presence.status);
  copy.UpdateResource(presence);
  data.UpdateBuddy(copy);
}

// range(0): 1 routed through the Client, 0 the direct calls. Each iteration is a first load
// and a refresh with 100 friends gone.
void BM_Roster(benchmark::State& state) {
  Env();
  const auto full = Roster(kFriends);
  const auto fewer = Roster(kFriends - kGone);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string uid = std::to_string(state.range(0)) + "0" + std::to_string(++round);
    auto client = MakeClient(uid);
    jwtalk::DataManager direct(uid + "9@" + std::string(kDomain));
    state.ResumeTiming();
    if (state.range(0) != 0) {
      client->OnRoster({full, false});
      client->OnRoster({fewer, false});
    } else {
      MergeDirectly(direct, full);
      MergeDirectly(direct, fewer);
    }
    state.PauseTiming();
    client.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (2 * kFriends - kGone));
}
BENCHMARK(BM_Roster)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Presence(benchmark::State& state) {
  Env();
  const auto presences = Presences();
  auto client = MakeClient("31" + std::to_string(state.range(0)));
  client->OnRoster({Roster(kFriends), false});
  jwtalk::DataManager direct(std::string("329@") + kDomain);
  MergeDirectly(direct, Roster(kFriends));
  for (auto _ : state) {
    for (const net::Status& presence : presences) {
      if (state.range(0) != 0) {
        client->OnPresence(presence);
      } else {
        PresenceDirectly(direct, presence);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_Presence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
