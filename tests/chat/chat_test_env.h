#pragma once

#include "chat/chat_client.h"
#include "chat/chat_session.h"
#include "chat/chat_views.h"
#include "config/user_config_manager.h"
#include "contacts/contacts_client.h"
#include "storage/data_manager.h"
#include "support/temp_dir.h"
#include "talk/talk_pump.h"

#include <QColor>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace chat_test {

// A Qt GUI application (offscreen unless the run says otherwise), made once.
void EnsureGuiApp();

// A chat window that writes down every call as a line ("message hi", "info ...").
class FakeWindow final : public jwtalk::ChatWindowView {
 public:
  explicit FakeWindow(std::vector<std::string>& closed_log) : closed_log_(closed_log) {}
  void Activate(bool front) override { calls.push_back(front ? "front" : "attention"); }
  void ShowMessage(const jwtalk::Message& m) override {
    calls.push_back("message " + m.body + (m.state != 0 ? "#" + std::to_string(m.state) : ""));
  }
  bool SetTopic(const std::string& topic) override {
    if (topic == topic_) {
      return false;
    }
    topic_ = topic;
    calls.push_back("topic " + topic);
    return true;
  }
  void SendTopic() override { calls.push_back("send-topic"); }
  void ShowInfoLine(const std::string& text) override { calls.push_back("info " + text); }
  void ShowUndelivered(const std::string& text) override { calls.push_back("undelivered " + text); }
  void SetAvailable(bool available, const std::string& notice) override {
    calls.push_back(std::string(available ? "enable" : "disable") +
                    (notice.empty() ? "" : " " + notice));
  }
  int SetMember(const std::string& member, int state) override {
    calls.push_back("member " + member + " " + std::to_string(state));
    return 0;
  }
  void ClearMembers() override { calls.push_back("clear-members"); }
  void UpdateCaption(const std::string& member) override { calls.push_back("caption " + member); }
  void SwitchToGroupLayout() override { calls.push_back("group-layout"); }
  void OnClosing() override { closed_log_.push_back("closing"); }
  void ShowFileOffer(jwtalk::FileShareHandle, const jwtalk::FileShareManifest& manifest,
                     bool sending) override {
    calls.push_back(std::string(sending ? "send-offer " : "offer ") +
                    (manifest.items.empty() ? "" : manifest.items.front().name));
  }
  void OnFileNext(jwtalk::FileShareHandle, const std::string& name, uint64_t size) override {
    calls.push_back("next " + name + " " + std::to_string(size));
  }
  void OnFileState(jwtalk::FileShareHandle, jwtalk::FileShareState state) override {
    calls.push_back("state " + std::to_string(state));
  }
  void OnFileProgress(jwtalk::FileShareHandle, uint64_t bytes) override {
    calls.push_back("progress " + std::to_string(bytes));
  }
  void OnFileRename(jwtalk::FileShareHandle, const std::string& name) override {
    calls.push_back("rename " + name);
  }
  void OnClipFileReceived(const std::string& name) override { calls.push_back("clip " + name); }

  // The calls that begin with `prefix`.
  [[nodiscard]] std::vector<std::string> Calls(const std::string& prefix) const;

  std::vector<std::string> calls;

 private:
  std::string topic_;
  std::vector<std::string>& closed_log_;
};

class FakeHistoryWindow final : public jwtalk::HistoryWindowView {
 public:
  void SetRect(const QRect& r) override { rect = r; }
  void Show() override { ++shown; }
  void Raise() override { ++raised; }
  QRect rect;
  int shown = 0;
  int raised = 0;
  std::function<void()> closed;
};

class FakeViews final : public jwtalk::ChatViews {
 public:
  std::unique_ptr<jwtalk::ChatWindowView> CreateChatWindow(jwtalk::Conversation& c) override;
  std::unique_ptr<jwtalk::HistoryWindowView> CreateHistoryWindow(
      const std::string& jid, const std::vector<jwtalk::Message>& messages,
      std::function<void()> closed) override;
  void ShowPromptOK(const std::string& text) override { prompts.push_back(text); }

  // The window made for the conversation with that bare jid, null when none is open.
  [[nodiscard]] FakeWindow* Window(const jwtalk::ChatSession& session,
                                   const std::string& jid) const;

  std::vector<std::string> prompts;
  std::vector<std::string> closed;
  std::vector<std::string> created;  // bare jids, in order
  std::map<std::string, FakeHistoryWindow*> history;
  std::map<std::string, std::vector<jwtalk::Message>> history_messages;
};

class FakeClient;

// What the member rows use of the application: the fake client's contact model and settings,
// and a record of the chats, pages and roster requests they ask for.
class FakeContactsClient final : public contacts::ContactsClient {
 public:
  explicit FakeContactsClient(FakeClient& owner) : owner_(owner) {}
  jwtalk::DataManager* GetDataManager() override;
  jwtalk::UserConfigManager& GetUserConfig() override;
  jwbase::CachedHeadDownloader* GetHeadDownloader(int) override { return nullptr; }
  // Pages go where the chat code's own go: the client's `opened`.
  void OpenWebPage(const std::string& url) override;
  std::string GetWebSite() override { return "https://www.zarn.test/"; }
  void RequestVCard(jwtalk::Buddy&) override {}
  void SendRosterUpdate(const std::string&, const std::string&) override {}
  void PostRoster(int message_id, const contacts::RosterRequest& request) override {
    rosters.emplace_back(message_id, request);
  }
  void PostBlacklist(const std::vector<std::string>&) override {}
  void OpenChatWith(const jwtalk::Buddy& buddy) override { chats.push_back(buddy.jid.Str()); }
  void ShowUserFeeds(int64_t, const std::string&) override {}

  std::vector<std::pair<int, contacts::RosterRequest>> rosters;
  std::vector<std::string> chats;

 private:
  FakeClient& owner_;
};

// The client side: settings and the account's database in a temporary home, and a record of
// every request the chat code made.
class FakeClient final : public jwtalk::ChatClient {
 public:
  // `fresh` lays out a new home and application configuration; a second client of the same
  // test shares the first one's.
  explicit FakeClient(const std::string& uid = "1001", bool fresh = true);
  ~FakeClient() override;

  jwtalk::DataManager& GetDataManager() override { return *data; }
  jwtalk::UserConfigManager& GetUserConfig() override { return config; }
  jwtalk::PumpState GetPumpState() const override {
    return pump != nullptr ? pump->GetState() : state;
  }
  contacts::ContactsClient& GetContactsClient() override { return contacts; }
  // Records a copy of the payload; with a pump, the payload goes on to it (as do the transfer
  // requests below).
  void PostToTalkThread(uint32_t id, std::unique_ptr<net::MessageData> payload) override;
  void AcceptFileShare(jwtalk::FileShareHandle session, bool accept,
                       const std::string& folder) override {
    accepts.push_back({session, accept, folder});
    if (pump != nullptr) {
      (void)pump->AcceptFileShare(session, accept, folder);
    }
  }
  void ModifyFileShare(jwtalk::FileShareHandle session, const std::string& name,
                       const std::string& folder) override {
    modifies.push_back({session, name, folder});
    if (pump != nullptr) {
      (void)pump->ModifyFileShare(session, name, folder);
    }
  }
  void CancelFileShare(jwtalk::FileShareHandle session) override {
    cancels.push_back(session);
    if (pump != nullptr) {
      (void)pump->CancelFileShare(session);
    }
  }
  void ShareFiles(const std::string& key, const net::Jid& peer, const std::string& folder,
                  const jwtalk::FileShareManifest& manifest) override {
    shares.push_back({key, peer, folder, manifest});
    if (pump != nullptr) {
      (void)pump->ShareFiles(key, peer, folder, manifest);
    }
  }
  void QueuePendingMessage(const std::string& node, const jwtalk::Message& m) override {
    pending[node].push_back(m);
  }
  bool TakePendingMessages(const std::string& node, std::vector<jwtalk::Message>& out) override;
  void DropPendingMessages(const std::string& node) override;
  bool AddToChatNotify(const std::string& node, const jwtalk::Message& m) override;
  void RaiseChatNotify(const std::string& node, const net::Jid& /*sender*/,
                       const jwtalk::Message& m) override {
    notifications[node].push_back(m.body);
  }
  QRect GetTopWindowRect() const override { return QRect(100, 100, 400, 600); }
  void OpenWebPage(const std::string& url) override { opened.push_back(url); }
  void UpdateMucPresence(const jwtalk::MucUserPresence& p) override {
    muc_updates.push_back(p.from.Str());
  }
  void PlaySound(const std::string& file) override { sounds.push_back(file); }

  // The payloads posted with the id, in order.
  template <class T>
  [[nodiscard]] std::vector<T> Posted(uint32_t id) const {
    std::vector<T> out;
    for (const auto& [posted_id, payload] : posts) {
      const auto* typed = dynamic_cast<const net::TypedMessageData<T>*>(payload.get());
      if (posted_id == id && typed != nullptr) {
        out.push_back(typed->data());
      }
    }
    return out;
  }
  // A contact of the account in a group of its own ("friends" unless named).
  jwtalk::Buddy* AddFriend(const std::string& jid, const std::string& name,
                           const std::string& group = "friends");
  // Gives the contact an online resource of the desktop client.
  void SetOnline(jwtalk::Buddy* buddy, const std::string& resource = "TalkProxy_1",
                 int show = net::Status::kShowOnline);
  [[nodiscard]] std::vector<std::string> HistoryBodies(const std::string& jid, int type);
  [[nodiscard]] std::string DocumentDir() const { return (home / "documents").string(); }

  void SetUpHome();

  testing_support::TempDir home;
  std::unique_ptr<jwtalk::DataManager> data;
  jwtalk::UserConfigManager config;
  jwtalk::PumpState state = jwtalk::PUMP_ONLINE;
  jwtalk::TalkPump* pump = nullptr;
  std::vector<std::pair<uint32_t, std::unique_ptr<net::MessageData>>> posts;
  struct Accept {
    jwtalk::FileShareHandle session;
    bool accept;
    std::string folder;
  };
  std::vector<Accept> accepts;
  struct Modify {
    jwtalk::FileShareHandle session;
    std::string name;
    std::string folder;
  };
  std::vector<Modify> modifies;
  std::vector<jwtalk::FileShareHandle> cancels;
  struct Share {
    std::string key;
    net::Jid peer;
    std::string folder;
    jwtalk::FileShareManifest manifest;
  };
  std::vector<Share> shares;
  std::map<std::string, std::vector<jwtalk::Message>> pending;
  std::map<std::string, std::vector<std::string>> notifications;  // node → bodies
  std::vector<std::string> opened;
  std::vector<std::string> muc_updates;
  std::vector<std::string> sounds;
  FakeContactsClient contacts{*this};
};

// One offered item, and the manifest of such items in order.
struct ManifestItem {
  std::string name;
  uint64_t size = 0;
  int type = jwtalk::FileShareItem::kFile;
};
[[nodiscard]] jwtalk::FileShareManifest MakeManifest(const std::vector<ManifestItem>& items);

// Whether the widget, drawn now, shows some pixels of about that colour (its text's ink).
[[nodiscard]] bool DrawsInColour(const QWidget& widget, const QColor& color);

// A message as the talk thread hands it over.
[[nodiscard]] jwtalk::Message Incoming(const std::string& from, const std::string& body,
                                       int type = jwtalk::Message::kChat);

}  // namespace chat_test
