#pragma once

// A Prosody of the test's own with two accounts, Ann and Bob, friends of each other. Ann signs
// on through a real talk pump on this (the UI) thread; Bob is the far end, a bare client on a
// talk thread of the test's own.

#include "net/status.h"
#include "storage/message.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "talk/muc_records.h"
#include "talk/roster_task.h"
#include "talk/talk_pump.h"
#include "task_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talk_test {

// One user of a pump, and everything its signals brought.
class PumpUser : public sigslot::has_slots<> {
 public:
  PumpUser();

  // Logs in through the pump; true once it is online.
  bool SignOn(const std::string& user, int port);
  static bool WaitFor(const std::function<bool()>& done);

  void OnRoster(const jwtalk::RosterResult& result) { rosters.push_back(result); }
  void OnPresence(const net::Status& status) { presences.push_back(status); }
  void OnMessage(const jwtalk::Message& message) { messages.push_back(message); }
  void OnVcard(const jwtalk::Roster& vcard) { vcards.push_back(vcard); }
  void OnRoomRoster(const jwtalk::MucRosterResult& result) { room_rosters.push_back(result); }
  void OnRoomList(const jwtalk::MucRoomListResult& result) { room_lists.push_back(result); }

  jwtalk::TalkPump pump;
  std::vector<jwtalk::RosterResult> rosters;
  std::vector<net::Status> presences;
  std::vector<jwtalk::Message> messages;
  std::vector<jwtalk::Roster> vcards;
  std::vector<jwtalk::MucRosterResult> room_rosters;
  std::vector<jwtalk::MucRoomListResult> room_lists;
};

class PumpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs before Ann's pump signs on: what a layer above registers with the pump.
  virtual void BeforeSignOn(PumpUser& /*ann*/) {}

  static net::Jid Bare(const std::string& user);
  // Both announce themselves available, so that the server routes messages to their bare
  // addresses; true once Ann has seen Bob's presence.
  bool BothAvailable();

  testing_support::TempDir dir_;
  testing_support::TestCa ca_{dir_.path()};
  std::unique_ptr<testing_support::ProsodyServer> server_;
  std::unique_ptr<PumpUser> ann_;  // made once the Qt application exists
  TaskSession bob_;
};

}  // namespace talk_test
