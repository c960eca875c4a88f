#pragma once

#include "appdata/menu_cmd.h"
#include "config/user_config_manager.h"
#include "contacts/contacts_client.h"
#include "net/logging.h"
#include "storage/data_manager.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace contacts {

// Every log line written while it lives.
class LogCapture {
 public:
  LogCapture() {
    net::Log::SetSink([this](net::LogSeverity, std::string_view line) {
      std::lock_guard guard(lock_);
      text_ += std::string(line) + "\n";
    });
  }
  ~LogCapture() { net::Log::SetSink(nullptr); }
  [[nodiscard]] std::string text() {
    std::lock_guard guard(lock_);
    return text_;
  }

 private:
  std::mutex lock_;
  std::string text_;
};

// The client side of the contact lists for tests: a real, encrypted contact model and a real
// user configuration in a folder of their own, and a record of every request.
class TestClient : public ContactsClient {
 public:
  TestClient();
  ~TestClient() override;

  jwtalk::DataManager* GetDataManager() override { return model.get(); }
  jwtalk::UserConfigManager& GetUserConfig() override { return config; }
  jwbase::CachedHeadDownloader* GetHeadDownloader(int) override { return nullptr; }
  void OpenWebPage(const std::string& url) override { pages.push_back(url); }
  std::string GetWebSite() override { return web_site; }
  void RequestVCard(jwtalk::Buddy& buddy) override;
  void SendRosterUpdate(const std::string& group, const std::string& new_name) override {
    renames.emplace_back(group, new_name);
  }
  void PostRoster(int message_id, const RosterRequest& request) override {
    rosters.emplace_back(message_id, request);
  }
  void PostBlacklist(const std::vector<std::string>& jids) override { blacklists.push_back(jids); }
  void OpenChatWith(const jwtalk::Buddy& buddy) override { chats.push_back(buddy.jid.Str()); }
  void ShowUserFeeds(int64_t uid, const std::string& name) override {
    feeds.emplace_back(uid, name);
  }
  std::optional<std::string> LookupUserPicture(int64_t uid) override {
    const auto it = directory.find(uid);
    return it != directory.end() ? std::optional(it->second) : std::nullopt;
  }
  std::string GetOwnJid() override { return own_jid; }
  std::string MakeTicketRedirectUrl(const std::string& url) override {
    return ticket_prefix + url;
  }
  Organization* GetOrganization() override { return organization; }
  int GetPumpState() override { return pump_state; }
  void StartGroupChat(const std::string& room, const std::string& topic, int type) override {
    rooms.push_back({room, topic, type});
  }
  void ShowHistory(const std::string& jid) override { histories.push_back(jid); }
  void OpenMailto(const std::string& url) override { mails.push_back(url); }

  // A buddy "-<id>@chat.zarn.im" named `name` in `groups`.
  jwtalk::Buddy* Add(int id, const std::string& name, const std::vector<std::string>& groups);
  // Presence: 0 offline, else a show value from the desktop client or (web) the web page.
  void SetPresence(jwtalk::Buddy* buddy, int show, bool web = false);

  testing_support::TempDir dir;
  jwtalk::UserConfigManager config;
  std::unique_ptr<jwtalk::DataManager> model;
  std::vector<std::pair<int, RosterRequest>> rosters;
  std::vector<std::vector<std::string>> blacklists;
  std::vector<std::string> chats, pages, vcards;
  std::vector<std::pair<std::string, std::string>> renames;
  std::vector<std::pair<int64_t, std::string>> feeds;
  // The user directory's picture addresses by uid; a uid without entry has no record.
  std::map<int64_t, std::string> directory;
  std::string web_site = "https://www.zarn.test";
  std::string own_jid = "-1000@chat.zarn.im";
  std::string ticket_prefix;
  Organization* organization = nullptr;
  int pump_state = kPumpOnline;
  struct Room {
    std::string jid, topic;
    int type;
    friend bool operator==(const Room&, const Room&) = default;
  };
  std::vector<Room> rooms;
  std::vector<std::string> histories, mails;
};

// Every prompt the lists show, answered by `answer` (yes unless set).
struct PromptRecorder {
  PromptRecorder();
  ~PromptRecorder();
  std::vector<std::string> questions;
  std::vector<std::string> messages;
  std::function<bool(const std::string&)> answer;
};

// The texts of a command list's entries, "-" for separators, "[x]" before checked ones.
std::vector<std::string> Entries(const appdata::MenuCmdList& list);
// Picks the entry with `text` (translated text); false when there is none.
bool Pick(appdata::MenuCmdList& list, const std::string& text);
// Lets the event loop run for `ms` milliseconds. With a manual clock installed the clock moves
// by exactly `ms` as well, so what the time callbacks do no longer depends on the machine's load.
void Pump(int ms);

}  // namespace contacts
