/*
 * In-memory fakes of the ports the Client drives: its timers, main window, and chat, feed and
 * notify sessions. Most overrides append their arguments to a public vector or raise a counter, so
 * a test drives the Client and then reads those fields. Getters mostly answer from public fields,
 * several of which a test sets beforehand. No timer runs by itself: a callback stored through Set
 * waits until the test calls Fire.
 */
#pragma once

#include "app/client.h"
#include "net/jid.h"
#include "net/status.h"
#include "talk/file_share_tasks.h"
#include "talk/muc_records.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

// The Client's timers on a clock the test turns by hand.
class FakeScheduler : public ClientScheduler {
 public:
  struct Entry {
    // A negative delay marks an entry that stays set after Fire; zero or more is one-shot.
    int delay_ms;
    std::function<void()> callback;
  };
  void Set(int id, int delay_ms, std::function<void()> callback) override {
    // Setting an id that is already held replaces both its delay and its callback, so there is one
    // entry per id.
    entries[id] = {delay_ms, std::move(callback)};
  }
  void Kill(int id) override { entries.erase(id); }
  void KillAll() override {
    entries.clear();
    // Counts calls, even when no timer was set; Kill leaves this count alone.
    ++kill_all_count;
  }
  [[nodiscard]] bool Has(int id) const { return entries.count(id) != 0; }
  // An id that is not set gives -1, and so does an entry stored with a delay of -1; Has tells the
  // two apart.
  [[nodiscard]] int Delay(int id) const { return Has(id) ? entries.at(id).delay_ms : -1; }
  // Runs the callback as its timer would: a one-shot one is gone first.
  void Fire(int id) {
    // Works on a copy, because the callback may Set or Kill its own id and so destroy the stored
    // function while it runs. An id that is not set makes at() throw std::out_of_range.
    Entry entry = entries.at(id);
    if (entry.delay_ms >= 0) {
      // Erased before the callback runs, so a callback that sets the same id again keeps its new
      // entry. With a delay of 500 the entry goes; with -1 it stays and can be fired again.
      entries.erase(id);
    }
    entry.callback();
  }

  std::map<int, Entry> entries;
  int kill_all_count = 0;
};

// A main window that records what the Client asked of it.
class FakeMainWindow : public MainWindowPort {
 public:
  void Show() override { ++shown; }
  void Hide() override {}
  // True from the first Show onwards, since Hide changes nothing here.
  [[nodiscard]] bool IsShown() const override { return shown > 0; }
  void ShowLoginPanel() override { panels.push_back("login"); }
  void ShowMainPanel(const std::string& uid) override {
    panels.push_back("main " + uid);
    // Calling an empty std::function would throw, so the hook is optional. It runs after the push,
    // so it already finds "main <uid>" in panels.
    if (WhenMainPanel) {
      WhenMainPanel();
    }
  }
  void ShowLoginMessage(const std::string& text) override { messages.push_back(text); }
  [[nodiscard]] QRect Geometry() const override { return {10, 20, 300, 600}; }
  [[nodiscard]] QWidget* Widget() override { return nullptr; }

  int shown = 0;
  std::vector<std::string> panels;
  std::vector<std::string> messages;
  std::function<void()> WhenMainPanel;  // called as the main panel is shown
};

class FakeChatSession : public ChatSessionPort {
 public:
  void SetConnected(bool connected) override { states.push_back(connected); }
  [[nodiscard]] bool HasOpenWindows() const override { return open_windows; }
  void OpenChatWith(const net::Jid& jid) override { opened.push_back(jid.Str()); }
  void AddRoom(const std::string& room_jid, const std::string& subject, int receive_mode) override {
    // Joined into one string for easy comparison: room "a@b", subject "Tea" and mode 1 give "a@b
    // Tea 1".
    rooms.push_back(room_jid + " " + subject + " " + std::to_string(receive_mode));
  }
  void StartGroupChat(const std::string& room_jid, const std::string& topic,
                      int group_type) override {
    group_chats.push_back(room_jid + " " + topic + " " + std::to_string(group_type));
  }
  void ShowHistory(const std::string& jid) override { histories.push_back(jid); }
  void OnRoomMembers(const MucRosterResult& members) override { member_lists.push_back(members); }
  void OnFileShareRequest(const RequestFile& request) override { file_requests.push_back(request); }
  void OnOwnPresence(const net::Status& status) override { own_shows.push_back(status.show); }
  // Reports success for each message and leaves it unchanged.
  [[nodiscard]] bool PrepareQueuedForHistory(Message& /*message*/) override { return true; }

  bool open_windows = false;
  std::vector<std::string> opened;
  std::vector<std::string> rooms;
  std::vector<std::string> group_chats;  // "<room> <topic> <type>"
  std::vector<std::string> histories;
  std::vector<MucRosterResult> member_lists;
  std::vector<RequestFile> file_requests;
  std::vector<int> own_shows;
  std::vector<bool> states;
};

class FakeFeedSession : public FeedSessionPort {
 public:
  void ClearNewItemCount() override {
    // NewFeedCount then reads 0 until the test sets new_count again.
    new_count = 0;
    calls.push_back("clear");
  }
  [[nodiscard]] int64_t NewestFeedId() const override { return newest; }
  // Keeps only the address, so the stream must still be alive when a test follows the pointer.
  void ConnectFeedStream(FeedStream& stream) override { streams.push_back(&stream); }
  [[nodiscard]] int NewFeedCount() const override { return new_count; }
  void OpenFeeds() override { calls.push_back("feeds"); }
  void OpenNewFeeds() override { calls.push_back("new feeds"); }
  void ShowUserFeeds(int64_t uid, const std::string& name) override {
    calls.push_back("user feeds " + std::to_string(uid) + " " + name);
  }

  int64_t newest = 0;
  int new_count = 0;
  // One list for clears and opens, so a test can check their order against each other.
  std::vector<std::string> calls;
  std::vector<FeedStream*> streams;
};

class FakeNotifySession : public NotifySessionPort {
 public:
  void AddFriendOnline(const std::string& jid) override { online.push_back(jid); }
  void AddFriendRequest(const std::string& jid) override { requests.push_back(jid); }
  void AddChatMessage(const std::string& key, const net::Jid& /*sender*/,
                      const Message& /*first*/) override {
    // Only the key is kept; the sender and message are dropped.
    chats.push_back(key);
  }
  void CloseHosts() override { ++hosts_closed; }
  void ClearAccountState() override { ++cleared; }
  void ArmQuietSummary() override { ++quiet_armed; }
  // Stores the pointer without owning it; a null one is recorded too.
  void AttachFeedSession(FeedSession* feeds) override { attached.push_back(feeds); }

  std::vector<FeedSession*> attached;  // every attachment, in order
  std::vector<std::string> online;
  std::vector<std::string> requests;
  std::vector<std::string> chats;
  int cleared = 0;
  int hosts_closed = 0;
  int quiet_armed = 0;
};

}  // namespace jwtalk
