// Pictures between two programs with documents folders of their own, as on two users'
// computers: the sender clips a part of the screen with the clip tool, pastes the clip and a
// copied picture into its chat window and sends them in one message; the receiver's window
// shows a placeholder for each until it has asked the sender for the pictures and received
// them. Both are the program's own Client with real windows, on one X server and a Prosody of
// the test's own; the sender is a second process of this test.

#include "app/chat_session_adapter.h"
#include "app/client.h"
#include "app/screen_clip_link.h"
#include "app_test_support.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/clip_screen.h"
#include "chat/conversation.h"
#include "chat_window_probe.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "local_service_client.h"
#include "net/ssl_adapter.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "storage/jid_convert.h"
#include "storage/user_account_store.h"
#include "support/child_process.h"
#include "support/pattern_window.h"
#include "support/prosody_server.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sender's folder; set in the sender's process only.
constexpr char kSenderVariable[] = "ZARN_CLIP_SENDER";
constexpr char kReceiver[] = "3001";
constexpr char kSender[] = "3002";
// Where the sender's pattern window stands, and the drag that clips its top left 120 x 120
// pixels (a selection takes in the two pixels past the pointer).
const QRect kPatternPlace(200, 150, 240, 160);
const QPoint kDragFrom(200, 150);
const QPoint kDragTo(318, 268);
constexpr QSize kClipSize(120, 120);

std::string Password(const std::string& uid) { return uid + "-secret"; }

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds ceiling = 60s) {
  return testing_support::WaitUntilProcessingEvents(done, ceiling);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One side: the program's Client with its chat session on real windows, in fresh folders of
// `home` with a documents folder of its own, signed on to the test's server.
class Side {
 public:
  Side(const fs::path& home, const fs::path& ca, int port) : documents_(home / "documents") {
    UseFreshFolders(home);
    UseStartUpSkin();
    jwbase::ConfigImpl& config = jwbase::AppConfig();
    config.SetValue("main.host", ChatServerDomain());
    config.SetValue("main.server", "127.0.0.1");
    config.SetValue("main.port", port);
    fs::create_directories(documents_ / "clipimg");  // as start-up lays it out
    config.SetValue("run.document-dir", documents_.string());
    GetUserAccountStore().CreateTable((home / "data").string());
    net::SSLAdapter::SetExtraCaFile(ca.string());
    ClientParts parts = LocalServiceClientParts(clock_);
    parts.chat_session = [this](Client& owner) {
      auto chat = std::make_unique<ChatSessionAdapter>(owner, views_);
      views_.Attach(&chat->session());
      chat_ = &chat->session();
      return chat;
    };
    parts.main_window = [](Client&, int) { return std::make_unique<FakeMainWindow>(); };
    parts.screen_clip = MakeScreenClip;
    client_ = std::make_unique<Client>(std::move(parts));
    client_->Run(false, false, false, "");
  }
  ~Side() {
    client_.reset();
    net::SSLAdapter::SetExtraCaFile({});
  }

  // The log-in panel's log-in with a password; true once online.
  bool SignOn(const std::string& uid) {
    if (!client_->CheckStart(uid)) {
      return false;
    }
    LoginInfo login;
    login.name = uid;
    login.jid = UidToJidText(uid);
    login.password = jwbase::SecretString(Password(uid));
    if (!client_->LogIn(login) || !clock_->Has(Client::kLoginDelayTimer)) {
      return false;
    }
    clock_->Fire(Client::kLoginDelayTimer);
    return WaitFor([&] { return client_->GetPumpState() == PUMP_ONLINE; });
  }
  // The chat window with the friend, opened as the friend list opens it, once the roster has
  // brought the friend; null when it did not. (Whether the friend shows online does not
  // matter: a presence that comes before the roster is dropped, and only the web side's
  // status query, which this server lacks, would bring it again.)
  ChatWindow* OpenChatWith(const std::string& uid) {
    Buddy* buddy = nullptr;
    if (!WaitFor([&] {
          buddy = client_->GetDataManager()->FindBuddy(net::Jid(UidToJidText(uid)));
          return buddy != nullptr;
        })) {
      return nullptr;
    }
    Conversation* conversation = chat_->OpenChatWith(*buddy);
    auto* window =
        conversation != nullptr ? dynamic_cast<ChatWindow*>(conversation->window.get()) : nullptr;
    if (window == nullptr || !WaitFor([&] {
          QWindow* shown = window->window()->windowHandle();
          return shown != nullptr && shown->isExposed();
        })) {
      return nullptr;
    }
    return window;
  }

  [[nodiscard]] Client& client() { return *client_; }
  [[nodiscard]] const fs::path& documents() const { return documents_; }

 private:
  fs::path documents_;
  ChatWindowViews views_;
  ChatSession* chat_ = nullptr;
  FakeScheduler* clock_ = nullptr;
  std::unique_ptr<Client> client_;  // last: it goes first
};

void Mouse(QWidget& w, QEvent::Type type, QPoint p) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, p, w.mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

// The clip tool the clip hot key opens; null when none is open.
ClipScreen* OpenClipTool() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* clip = dynamic_cast<ClipScreen*>(widget); clip != nullptr && clip->isVisible()) {
      return clip;
    }
  }
  return nullptr;
}

// The sender's process: clips the pattern out of the screen, pastes the clip and a copied
// picture into the window with the receiver, sends them and answers the receiver's request for
// them. It writes the two pictures as it put them on the clipboard into its folder, and runs
// until the test ends it.
void RunSender(const fs::path& folder) {
  alarm(300);  // a sender nobody ends must not outlive its test for long
  std::istringstream plan(ReadText(folder / "plan"));
  int port = 0;
  std::string ca;
  plan >> port >> ca;
  Side sender(folder / "home", ca, port);
  ASSERT_TRUE(sender.SignOn(kSender));
  ChatWindow* window = sender.OpenChatWith(kReceiver);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "go"); }, 120s))
      << "the receiver's window is open";

  testing_support::PatternWindow pattern;
  pattern.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  pattern.setGeometry(kPatternPlace);
  pattern.show();
  ASSERT_TRUE(WaitFor([&] {
    return pattern.windowHandle() != nullptr && pattern.windowHandle()->isExposed() &&
           testing_support::ShareOnView(pattern) > 0.99;
  }));
  sender.client().StartScreenClip();  // as the clip hot key does
  ClipScreen* clip = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    clip = OpenClipTool();
    return clip != nullptr && clip->windowHandle() != nullptr && clip->windowHandle()->isExposed();
  }));
  Mouse(*clip, QEvent::MouseButtonPress, kDragFrom);
  Mouse(*clip, QEvent::MouseMove, (kDragFrom + kDragTo) / 2);
  Mouse(*clip, QEvent::MouseMove, kDragTo);
  Mouse(*clip, QEvent::MouseButtonRelease, kDragTo);
  QTest::keyClick(clip, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return OpenClipTool() == nullptr; }));
  const QImage clipped = QApplication::clipboard()->image();
  ASSERT_EQ(clipped.size(), kClipSize);
  ASSERT_TRUE(clipped.save(QString::fromStdString((folder / "clipped.png").string())));
  pattern.hide();
  window->activateWindow();
  QTest::keyClick(&window->input(), Qt::Key_V, Qt::ControlModifier);

  QImage copied(48, 32, QImage::Format_RGB32);
  for (int y = 0; y < copied.height(); ++y) {
    for (int x = 0; x < copied.width(); ++x) {
      copied.setPixel(x, y, qRgb(x * 5, y * 7, 255 - x * 5));
    }
  }
  QApplication::clipboard()->setImage(copied);
  ASSERT_TRUE(copied.save(QString::fromStdString((folder / "copied.png").string())));
  QTest::keyClick(&window->input(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClicks(&window->input(), QStringLiteral(" two pictures"));
  QTest::keyClick(&window->input(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(window->input().IsEmpty()) << "sent";
  std::ofstream(folder / "sent") << "sent\n";
  (void)WaitFor([] { return false; }, 300s);  // answers the receiver until the test ends it
}

TEST(ClientClipShareScreens, ASentClipAndPictureFillTheirPlaceholdersInTheOtherProgram) {
  if (const char* folder = std::getenv(kSenderVariable)) {
    RunSender(folder);
    return;
  }
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  ASSERT_TRUE(testing_support::ProsodyServer::Available()) << "prosody is not installed";
  testing_support::TempDir dir;
  testing_support::TestCa ca(dir.path());
  const auto issued = ca.IssueServerCert(ChatServerDomain());
  testing_support::ProsodyServer server(
      dir.path() / "prosody",
      testing_support::ProsodyServer::Options{ChatServerDomain(), issued.cert, issued.key});
  for (const char* uid : {kReceiver, kSender}) {
    server.AddUser(uid, Password(uid));
  }
  server.AddRosterItem(kReceiver, UidToJidText(kSender), "Sam", "Friends");
  server.AddRosterItem(kSender, UidToJidText(kReceiver), "Rita", "Friends");
  ASSERT_TRUE(server.Start()) << server.ReadLog();

  Side receiver(dir.path() / "receiver", ca.ca_cert(), server.c2s_port());
  ASSERT_TRUE(receiver.SignOn(kReceiver));
  const fs::path sender_folder = dir.path() / "sender";
  fs::create_directories(sender_folder);
  std::ofstream(sender_folder / "plan") << server.c2s_port() << " " << ca.ca_cert().string();
  testing_support::ChildProcess sender({.argv = {fs::read_symlink("/proc/self/exe").string(),
                                                 "--gtest_filter=ClientClipShareScreens.*"},
                                        .extra_env = {{kSenderVariable, sender_folder.string()}},
                                        .log_file = sender_folder / "log"});
  ChatWindow* window = receiver.OpenChatWith(kSender);
  ASSERT_NE(window, nullptr) << ReadText(sender_folder / "log");
  std::ofstream(sender_folder / "go") << "go\n";

  ASSERT_TRUE(WaitFor([&] { return probe::Clips(*window).size() == 2; }, 120s))
      << ReadText(sender_folder / "log");
  ASSERT_TRUE(WaitFor([&] {
    const auto clips = probe::Clips(*window);
    return probe::ShowsItsPicture(clips[0]) && probe::ShowsItsPicture(clips[1]);
  })) << "the placeholders are filled\n"
      << ReadText(sender_folder / "log");
  const auto clips = probe::Clips(*window);
  const QImage clipped(QString::fromStdString((sender_folder / "clipped.png").string()));
  const QImage copied(QString::fromStdString((sender_folder / "copied.png").string()));
  EXPECT_TRUE(probe::SamePixels(clips[0].image, clipped)) << "the screen clip";
  EXPECT_TRUE(probe::SamePixels(clips[1].image, copied)) << "the copied picture";
  // The clip is what the screen showed: the pattern's white corner, red and blue quarters.
  EXPECT_EQ(clips[0].image.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_EQ(clips[0].image.pixelColor(60, 40), QColor(200, 0, 0));
  EXPECT_EQ(clips[0].image.pixelColor(60, 100), QColor(0, 0, 220));
  for (const ClipImage& clip : clips) {
    EXPECT_TRUE(fs::exists(receiver.documents() / "clipimg" / (clip.sha1 + ".png")))
        << "fetched into the receiver's own folder";
    EXPECT_TRUE(
        fs::exists(sender_folder / "home" / "documents" / "clipimg" / (clip.sha1 + ".png")));
  }
  EXPECT_TRUE(probe::TransferRows(*window).empty()) << "pictures have no row";
  EXPECT_EQ(skin::GetSkinItemKey(window->window()), "window_chat") << "the skin's caption";
  ASSERT_TRUE(testing_support::SaveWindowPng(*window->window(), "client_clip_share_receiver"));
}

}  // namespace
}  // namespace jwtalk
