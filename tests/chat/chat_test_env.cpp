/*
 * Backs the chat tests with fake windows that log their calls, a client that records requests, and
 * an account database in a temporary home. FakeClient lays out the home and settings before it
 * opens the database; the chat code then calls the client and the views, and a test reads the
 * recorded vectors and maps afterwards. FakeContactsClient reaches the database, settings and
 * opened pages through the FakeClient it refers to, so both sides see one account. With a pump
 * set, a posted request is recorded and also passed on.
 */
#include "chat_test_env.h"

#include "config/config_impl.h"
#include "config/stat_config.h"
#include "storage/buddy.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>

namespace chat_test {

// Qt allows one application object per process, so one made earlier by other test code is kept,
// whatever its kind.
void EnsureGuiApp() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  // QGuiApplication holds references to argc and argv for its whole life, so they must be static
  // as it is.
  static int argc = 1;
  static char name[] = "chat_tests";
  static char* argv[] = {name, nullptr};
  // The platform is chosen while the application is constructed, so this has to come first.
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  static QGuiApplication app(argc, argv);  // lives until the process ends
}

std::vector<std::string> FakeWindow::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& call : calls) {
    // Searching backwards from position 0 can match only at the start: "info" finds "info x" but
    // not "clip info". An empty prefix returns all calls.
    if (call.rfind(prefix, 0) == 0) {
      out.push_back(call);
    }
  }
  return out;
}

std::unique_ptr<jwtalk::ChatWindowView> FakeViews::CreateChatWindow(jwtalk::Conversation& c) {
  created.push_back(c.GetJidText());
  // The window keeps a reference to `closed` and logs into it, so these views must outlive the
  // windows they make.
  return std::make_unique<FakeWindow>(closed);
}

std::unique_ptr<jwtalk::HistoryWindowView> FakeViews::CreateHistoryWindow(
    const std::string& jid, const std::vector<jwtalk::Message>& messages,
    std::function<void()> closed_callback) {
  auto window = std::make_unique<FakeHistoryWindow>();
  window->closed = std::move(closed_callback);
  // Not owning: the caller holds the window, and the pointer is good only as long as it does. A
  // second window for the same jid replaces the entry.
  history[jid] = window.get();
  history_messages[jid] = messages;
  return window;
}

FakeWindow* FakeViews::Window(const jwtalk::ChatSession& session, const std::string& jid) const {
  const jwtalk::Conversation* c = session.FindConversation(net::Jid(jid));
  // The cast relies on the session having been given these views, whose chat windows are all
  // FakeWindow.
  return c != nullptr ? static_cast<FakeWindow*>(c->window.get()) : nullptr;
}

jwtalk::DataManager* FakeContactsClient::GetDataManager() { return owner_.data.get(); }

jwtalk::UserConfigManager& FakeContactsClient::GetUserConfig() { return owner_.config; }

void FakeContactsClient::OpenWebPage(const std::string& url) { owner_.opened.push_back(url); }

FakeClient::FakeClient(const std::string& uid, bool fresh) {
  EnsureGuiApp();
  // A client that is not fresh runs on the environment and application settings an earlier one
  // left in the process.
  if (fresh) {
    SetUpHome();
  }
  (void)config.SetUser(uid);
  data = std::make_unique<jwtalk::DataManager>(uid + "@chat.zarn.im");
  data->Load();
}

void FakeClient::SetUpHome() {
  // These variables are process-wide and are overwritten, so each fresh client moves the process
  // to its own home.
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  std::filesystem::create_directories(home / "data" / "Zarn");
  std::filesystem::create_directories(home / "config");
  std::filesystem::create_directories(home / "documents" / "clipimg");
  // The application settings are shared by the whole process; clearing them before the new values
  // keeps one test's settings out of the next.
  jwbase::AppConfig().ClearSettings();
  jwbase::AppConfig().SetValue("run.config-dir", (home / "config").string());
  jwbase::AppConfig().SetValue("run.document-dir", DocumentDir());
  jwbase::AppConfig().SetValue("main.feed-path", std::string());
  jwbase::StatConfig().Clear();
}

namespace {

// Copies the payload if it holds a T. A null payload or another type returns false and leaves
// `copy` as it was.
template <class T>
bool CopyInto(const net::MessageData* payload, std::unique_ptr<net::MessageData>& copy) {
  if (const auto* typed = dynamic_cast<const net::TypedMessageData<T>*>(payload)) {
    copy = std::make_unique<net::TypedMessageData<T>>(typed->data());
    return true;
  }
  return false;
}

}  // namespace

void FakeClient::PostToTalkThread(uint32_t id, std::unique_ptr<net::MessageData> payload) {
  if (pump == nullptr) {
    posts.emplace_back(id, std::move(payload));
    return;
  }
  // The pump takes ownership of the payload, so the record needs a copy made first. The chain
  // stops at the first type that fits. A type not listed is recorded with its id and a null
  // payload, which Posted() skips; add a new payload type here to make it visible to tests.
  std::unique_ptr<net::MessageData> copy;
  (void)(CopyInto<jwtalk::Message>(payload.get(), copy) ||
         CopyInto<net::Status>(payload.get(), copy) ||
         CopyInto<jwtalk::RequestFile>(payload.get(), copy) ||
         CopyInto<jwtalk::RequestResult>(payload.get(), copy) ||
         CopyInto<jwtalk::MucInviteRequest>(payload.get(), copy) ||
         CopyInto<std::string>(payload.get(), copy));
  posts.emplace_back(id, std::move(copy));
  pump->PostToTalkThread(id, std::move(payload));
}

FakeClient::~FakeClient() {
  // The database object goes first, while the settings and the temporary home still exist.
  data.reset();
  config.Reset(/*save=*/false);
}

// Replaces `out` rather than appending, and leaves it alone when nothing waits. Calling twice
// gives the same messages until DropPendingMessages().
bool FakeClient::TakePendingMessages(const std::string& node, std::vector<jwtalk::Message>& out) {
  const auto found = pending.find(node);
  if (found == pending.end()) {
    return false;
  }
  out = found->second;  // as the Client: the queue stays until it is dropped
  return true;
}

void FakeClient::DropPendingMessages(const std::string& node) {
  pending.erase(node);
  notifications.erase(node);  // the window took the messages: the record goes too
}

// Extends only a notification that RaiseChatNotify() has already started; false means there is
// none for the node.
bool FakeClient::AddToChatNotify(const std::string& node, const jwtalk::Message& m) {
  const auto found = notifications.find(node);
  if (found == notifications.end()) {
    return false;
  }
  found->second.push_back(m.body);
  return true;
}

jwtalk::Buddy* FakeClient::AddFriend(const std::string& jid, const std::string& name,
                                     const std::string& group) {
  jwtalk::Buddy record{net::Jid(jid)};
  record.name = name;
  return data->AddBuddyWithGroup(record, group);
}

void FakeClient::SetOnline(jwtalk::Buddy* buddy, const std::string& resource, int show) {
  net::Status presence;
  presence.jid = net::Jid(buddy->jid.BareJid().Str() + "/" + resource);
  presence.show = show;
  // A show of zero or less makes the resource unavailable, so this helper can also take a contact
  // offline.
  presence.available = show > 0;
  presence.client_version = "3.500";
  buddy->UpdateResource(presence);
}

std::vector<std::string> FakeClient::HistoryBodies(const std::string& jid, int type) {
  std::vector<jwtalk::Message> stored;
  data->LoadHistory(jid, stored, type, 0, 0);
  std::vector<std::string> bodies;
  // Walks backwards, so the result is in the reverse of the order LoadHistory gave.
  for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
    bodies.push_back(it->from.Str() + ":" + it->body);
  }
  return bodies;
}

bool DrawsInColour(const QWidget& widget, const QColor& color) {
  const QImage image = const_cast<QWidget&>(widget).grab().toImage();  // grab only paints
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // The channel differences are summed to allow for smoothed text edges: against (200, 0, 0),
      // a pixel (210, 10, 10) is 30 away and matches, (215, 15, 15) is 45 away and does not. A
      // background near the colour would match too.
      const int distance = std::abs(pixel.red() - color.red()) +
                           std::abs(pixel.green() - color.green()) +
                           std::abs(pixel.blue() - color.blue());
      if (distance < 40) {
        return true;
      }
    }
  }
  return false;
}

jwtalk::FileShareManifest MakeManifest(const std::vector<ManifestItem>& items) {
  jwtalk::FileShareManifest manifest;
  for (const ManifestItem& item : items) {
    jwtalk::FileShareItem entry;
    entry.name = item.name;
    entry.size = item.size;
    entry.type = item.type;
    manifest.items.push_back(entry);
  }
  return manifest;
}

jwtalk::Message Incoming(const std::string& from, const std::string& body, int type) {
  jwtalk::Message m(type);
  m.from = net::Jid(from);
  m.to = net::Jid("1001@chat.zarn.im/TalkProxy_0");
  m.body = body;
  // A fixed time keeps results independent of the clock.
  m.time = 1700000000;
  return m;
}

}  // namespace chat_test
