/*
 * Drives the data manager's in-memory model, starting from an empty database, and checks which
 * signals a change raises, in which order, and what groups result. In the table test a Model loads
 * the manager, a setup brings it into the starting state, and only then does a SignalLog
 * subscribe, so the events come from the action alone. The further tests use the same helpers for
 * the limit on recent contacts, for clearing them and for the group predicates.
 */
#include "storage/data_manager.h"
#include "storage_test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

constexpr char kOwnJid[] = "1000@chat.zarn.im";

std::string Jid(const std::string& node) { return node + "@chat.zarn.im"; }

// The switch has no default, so a compiler can warn about a new enumerator; the question mark
// covers values outside the enumeration.
const char* Code(DataChangeType type) {
  switch (type) {
    case kDataAdded:
      return "+";
    case kDataRemoved:
      return "-";
    case kDataChanged:
      return "~";
  }
  return "?";
}

// The unnamed group has an empty name, which would not show in an event line.
std::string GroupName(const Group* group) {
  return group->name.empty() ? "(unnamed)" : group->name;
}

// Writes every signal of the manager as one line, in the order they come.
class SignalLog : public sigslot::has_slots<> {
 public:
  // Hears only what happens after its construction, so it has to be made after any setup that
  // should stay out of the log.
  explicit SignalLog(DataManager& manager) {
    manager.SignalSelfChanged.connect(this, &SignalLog::OnSelf);
    manager.SignalBuddyChanged.connect(this, &SignalLog::OnBuddy);
    manager.SignalGroupChanged.connect(this, &SignalLog::OnGroup);
    manager.SignalBuddyGroupChanged.connect(this, &SignalLog::OnMembership);
    manager.SignalMucChanged.connect(this, &SignalLog::OnMuc);
  }

  std::vector<std::string> events;

 private:
  // The table test numbers its own accounts self1, self2 and so on. Cutting them down to self
  // keeps the expected events independent of a case's position. Finding the text at position 0 is
  // a prefix test, so other nodes that begin with self are shortened as well.
  static std::string Node(const Buddy* buddy) {
    const std::string& node = buddy->jid.node();
    return node.rfind("self", 0) == 0 ? "self" : node;
  }
  void OnSelf() { events.push_back("self~"); }
  void OnBuddy(Buddy* buddy, DataChangeType type) {
    events.push_back(std::string("buddy") + Code(type) + " " + Node(buddy));
  }
  void OnGroup(Group* group, DataChangeType type) {
    events.push_back(std::string("group") + Code(type) + " " + GroupName(group));
  }
  void OnMembership(Buddy* buddy, Group* group, DataChangeType type) {
    events.push_back(std::string("member") + Code(type) + " " + Node(buddy) + " " +
                     GroupName(group));
  }
  void OnMuc(MucRecord* room, DataChangeType type) {
    events.push_back(std::string("muc") + Code(type) + " " + room->jid.node());
  }
};

// How the application core applies a complete roster: merge or add each item, then move every
// contact missing from it to the strangers.
void ApplyRoster(DataManager& manager,
                 const std::vector<std::pair<std::string, std::vector<std::string>>>& items) {
  std::set<Buddy*> seen;
  for (const auto& [node, groups] : items) {
    Buddy record{net::Jid(Jid(node))};
    // A known contact keeps its record: the merge updates it in place and the same pointer is then
    // regrouped and noted as seen. AddBuddy would answer null for a known jid, so it is called
    // only when the lookup finds nothing.
    if (Buddy* known = manager.FindBuddy(record.jid)) {
      manager.MergeBuddy(record);
      manager.SetBuddyGroups(known, groups);
      seen.insert(known);
    } else {
      seen.insert(manager.AddBuddy(record, groups));
    }
  }
  for (Buddy* buddy : manager.GetBuddies()) {
    // The own record does not come with the roster and must not end up among the strangers, and
    // those who are strangers already need no move. With ann and bob in the roster, only a friend
    // such as carl is moved.
    if (seen.count(buddy) == 0 && !manager.IsStranger(buddy) && buddy != manager.GetSelf()) {
      manager.MoveToStrangers(buddy);
    }
  }
}

// A loaded model of an account with an empty database, and shorthands for its buddies.
struct Model {
  explicit Model(const std::string& own_jid) : manager_(own_jid) {
    // The lambda holds this, so a Model must stay at its address while the manager lives. clock_
    // is declared after manager_ but has its value before this body runs, so the load already
    // reads a set time.
    manager_.SetClockForTesting([this] { return clock_; });
    manager_.Load();
  }

  Buddy* Add(const std::string& node, std::vector<std::string> groups) {
    // Answers null if the jid is known already, and the groups given are then ignored.
    return manager_.AddBuddy(Buddy(net::Jid(Jid(node))), groups);
  }
  Buddy* Get(const std::string& node) { return manager_.GetBuddy(Jid(node)); }

  DataManager manager_;
  int64_t clock_ = 1'700'000'000;
};

// Bases are constructed in the order written, so StorageTest is complete before Model loads the
// account. In the reverse order the manager would load before the test environment exists.
class DataManagerModelTest : public StorageTest, public Model {
 protected:
  DataManagerModelTest() : Model(kOwnJid) {}
};

TEST_F(DataManagerModelTest, RaisesTheSignalsOfEachChangeInOrder) {
  struct Case {
    const char* name;
    // May be empty when the freshly loaded model is the starting state. The loop tests for that,
    // since calling an empty std::function throws.
    std::function<void(Model&)> setup;
    std::function<void(Model&)> action;
    std::vector<std::string> events;
  };
  // Joining the unnamed group raises no signal but leaving it does: a move from Work into it shows
  // only the removal from Work, whereas a conversation-only contact that becomes a stranger shows
  // the removal from (unnamed).
  const Case cases[] = {
      {"a roster load adds, regroups and turns missing contacts into strangers",
       [](auto& t) {
         t.Add("ann", {"Work"});
         t.Add("carl", {"Work"});
       },
       [](auto& t) {
         // ann keeps Work without a signal and gains Home, bob names no group and lands in 我的好友,
         // and carl is not listed. For a new contact the group comes first, then the membership,
         // then the buddy, so a listener told of bob finds him already grouped.
         ApplyRoster(t.manager_, {{"ann", {"Work", "Home"}}, {"bob", {}}});
       },
       {"group+ Home", "member+ ann Home", "group+ 我的好友", "member+ bob 我的好友", "buddy+ bob",
        "group+ 陌生人", "member- carl Work", "member+ carl 陌生人"}},
      {"a roster item naming only my friends puts the buddy there",
       {},
       [](auto& t) { t.Add("ann", {"我的好友"}); },
       {"group+ 我的好友", "member+ ann 我的好友", "buddy+ ann"}},
      {"strangers and an ordinary group: the buddy moves from the strangers into the group",
       [](auto& t) { t.manager_.GetOrAddStranger(Jid("ann")); },
       [](auto& t) {
         // Naming 陌生人 next to an ordinary group does not keep the buddy there. The new membership
         // is raised before the removal, so the buddy is not without a group in between.
         t.manager_.SetBuddyGroups(t.Get("ann"), {"陌生人", "Work"});
       },
       {"group+ Work", "member+ ann Work", "member- ann 陌生人"}},
      {"a group marked for removal goes with its last member",
       [](auto& t) {
         t.Add("ann", {"Work"});
         // The mark alone removes nothing while ann is a member. When she leaves, her removal is
         // raised first and that of the group follows.
         t.manager_.MarkGroupForRemoval("Work");
       },
       [](auto& t) { t.manager_.SetBuddyGroups(t.Get("ann"), {"Home"}); },
       {"group+ Home", "member+ ann Home", "member- ann Work", "group- Work"}},
      {"the unnamed group is made silently and a move into it raises only the removal",
       [](auto& t) { t.Add("ann", {"Work"}); },
       [](auto& t) { t.manager_.MoveBuddyToGroup(t.Get("ann"), ""); },
       {"member- ann Work"}},
      {"adding a known jid raises nothing",
       [](auto& t) { t.Add("ann", {"Work"}); },
       [](auto& t) { EXPECT_EQ(t.Add("ann", {"Home"}), nullptr); },
       {}},
      {"renaming a group with members changes nothing; an empty one keeps its object",
       [](auto& t) {
         t.Add("ann", {"Work"});
         t.manager_.AddGroup("Empty");
       },
       [](auto& t) {
         // The refusal raises nothing, so the single event of this case belongs to the renaming of
         // Empty.
         EXPECT_FALSE(t.manager_.RenameGroup("Work", "Job"));
         Group* empty = t.manager_.FindGroup("Empty");
         EXPECT_TRUE(t.manager_.RenameGroup("Empty", "Later"));
         // The rename changes the group in place, so pointers to it held elsewhere stay valid.
         EXPECT_EQ(t.manager_.FindGroup("Later"), empty);
       },
       {"group~ Later"}},
      {"a message from outside the roster makes a stranger",
       {},
       [](auto& t) { t.manager_.GetOrCreateBuddy(net::Jid(Jid("bob") + "/pc")); },
       {"group+ 陌生人", "member+ bob 陌生人", "buddy+ bob"}},
      {"a conversation-only contact becomes a stranger",
       [](auto& t) { t.manager_.GetOrAddBuddy(Jid("bob")); },
       [](auto& t) { t.manager_.GetOrAddStranger(Jid("bob")); },
       {"group+ 陌生人", "member- bob (unnamed)", "member+ bob 陌生人"}},
      {"clearing the strangers moves them to the unnamed group and removes the group",
       [](auto& t) { t.manager_.GetOrCreateBuddy(net::Jid(Jid("bob"))); },
       [](auto& t) { t.manager_.ClearStrangers(); },
       {"member- bob 陌生人", "group- 陌生人"}},
      {"a recent contact is added, touched again and removed (the load made the group)",
       [](auto& t) { t.Add("ann", {"Work"}); },
       [](auto& t) {
         t.manager_.AddRecentContact(t.Get("ann"));
         // The contact is in the group already, so the second call refreshes it and is raised as a
         // change, not as another addition.
         t.manager_.AddRecentContact(t.Get("ann"));
         // The group stays although its last member leaves: no removal of the group follows.
         t.manager_.RemoveRecentContact(t.Get("ann"));
       },
       {"member+ ann 最近联系人", "member~ ann 最近联系人", "member- ann 最近联系人"}},
      {"a merge that changes the record tells the groups, the views and the record",
       [](auto& t) { t.Add("ann", {"Work"}); },
       [](auto& t) {
         Buddy record{net::Jid(Jid("ann"))};
         record.photo = "http://pic/ann.png";
         EXPECT_TRUE(t.manager_.MergeBuddy(record));
         // The photo is the same as before, so this call answers false and raises nothing; both
         // events stem from the first merge.
         EXPECT_FALSE(t.manager_.MergeBuddy(record));  // nothing new
       },
       {"member~ ann Work", "buddy~ ann"}},
      {"a merge into the own record raises the self signal",
       {},
       [](auto& t) {
         // The own record is in no group, so no membership signal comes, and the self signal
         // follows that of the buddy.
         Buddy record{t.manager_.GetSelf()->jid};
         record.photo = "http://pic/self.png";
         t.manager_.MergeBuddy(record);
       },
       {"buddy~ self", "self~"}},
      {"rooms: added, changed before the change, removed",
       {},
       [](auto& t) {
         const net::Jid room("room1@muc.chat.zarn.im");
         t.manager_.AddOrUpdateMucRecord(room, "ann@chat.zarn.im", false);
         // The signal comes before the new subject is set, so a listener that reads the room in
         // its slot still finds the old one.
         t.manager_.SetMucSubject(room, "Plans");
         t.manager_.RemoveMucRoomByJid(room);
       },
       {"muc+ room1", "muc~ room1", "muc- room1"}},
  };
  int account = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model fresh("self" + std::to_string(++account) + "@chat.zarn.im");  // an empty database
    if (c.setup) {
      c.setup(fresh);
    }
    // Declared after the model, so it is destroyed first, while the signals it disconnects from
    // still exist.
    SignalLog log(fresh.manager_);
    c.action(fresh);
    EXPECT_EQ(log.events, c.events);
  }
}

TEST_F(DataManagerModelTest, TheEleventhRecentContactEvictsTheOldestSilently) {
  for (int i = 1; i <= 11; ++i) {
    Add("b" + std::to_string(i), {"Work"});
  }
  for (int i = 1; i <= 10; ++i) {
    // Each contact is one second newer than the one before, which makes b1 the oldest beyond
    // doubt.
    clock_ = 1'700'000'000 + i;
    manager_.AddRecentContact(Get("b" + std::to_string(i)));
  }
  SignalLog log(manager_);
  clock_ += 100;
  manager_.AddRecentContact(Get("b11"));
  // b1 leaves the group without a removal signal. A listener that mirrors the group has to read
  // its members again to notice.
  EXPECT_EQ(log.events, (std::vector<std::string>{"member+ b11 最近联系人"}));
  const Group* recent = manager_.FindGroup("最近联系人");
  EXPECT_EQ(recent->members.size(), 10u);
  EXPECT_FALSE(recent->HasBuddy(Get("b1")));
  EXPECT_TRUE(recent->HasBuddy(Get("b11")));
}

TEST_F(DataManagerModelTest, ClearingRecentContactsKeepsTheRooms) {
  Add("ann", {"Work"});
  manager_.AddRecentContact(Get("ann"));
  MucRecord* room =
      manager_.AddOrUpdateMucRecord(net::Jid("room1@muc.chat.zarn.im"), "ann@chat.zarn.im", false);
  // Gives the room a time that clearing has to reset; with 0 from the start the check below would
  // prove nothing.
  room->active_time = 1'700'000'000;
  SignalLog log(manager_);
  manager_.ClearRecentContacts();
  // ann's membership ends without a signal of its own, as the removal of the whole group stands
  // for it. The room only changes: the same object stays and loses its active time.
  EXPECT_EQ(log.events, (std::vector<std::string>{"muc~ room1", "group- 最近联系人"}));
  EXPECT_EQ(manager_.FindMucRecord("room1@muc.chat.zarn.im"), room);
  EXPECT_EQ(room->active_time, 0);
  EXPECT_EQ(Get("ann")->active_time, 0);
  EXPECT_TRUE(manager_.IsFriend(Get("ann")));
}

TEST_F(DataManagerModelTest, PredicatesAndGroupListsFollowTheSpecialGroups) {
  Add("ann", {"Work"});
  // The blacklist appears among the user groups below, yet being in it does not make bob a friend.
  Add("bob", {"黑名单"});
  // No group is given here, so carl lands in the unnamed one and counts as a stranger.
  manager_.GetOrAddBuddy(Jid("carl"));
  manager_.AddRecentContact(Get("ann"));
  EXPECT_TRUE(manager_.IsFriend(Get("ann")));
  EXPECT_TRUE(manager_.IsBlacklisted(Get("bob")));
  EXPECT_FALSE(manager_.IsFriend(Get("bob")));
  EXPECT_TRUE(manager_.IsStranger(Get("carl")));
  // A jid without any record is a stranger too. For ann the resource is ignored, so her stored
  // record answers.
  EXPECT_TRUE(manager_.IsStrangerJid(net::Jid(Jid("nobody"))));
  EXPECT_FALSE(manager_.IsStrangerJid(net::Jid(Jid("ann") + "/pc")));

  auto names = [](const std::vector<Group*>& groups) {
    std::vector<std::string> out;
    for (const Group* group : groups) {
      out.push_back(GroupName(group));
    }
    return out;
  };
  EXPECT_EQ(names(manager_.GetUserGroups()), (std::vector<std::string>{"Work", "黑名单"}));
  // ann is a recent contact as well, but that group is left out of this list.
  EXPECT_EQ(names(manager_.GetGroupsOfBuddy(Get("ann"))), (std::vector<std::string>{"Work"}));
  EXPECT_EQ(names(manager_.GetGroups(true)).front(), "(unnamed)");

  Buddy stray{net::Jid(Jid("ann"))};  // a copy, not the stored record
  // The lookup goes by the address of the record, not by its jid. The copy has the jid of a known
  // contact and is still refused, so the stored ann does not move to the blacklist.
  EXPECT_EQ(manager_.FindBuddyOf(&stray), nullptr);
  EXPECT_FALSE(manager_.MoveToBlacklist(&stray));
  // A group with members cannot be removed directly; ann is still in Work.
  EXPECT_FALSE(manager_.RemoveGroup("Work"));
}

}  // namespace
}  // namespace jwtalk
