// app_chat_child HOME CA_FILE DOMAIN PORT UID TOKEN PEER_NODE: signs the user UID on with the
// application's account and TOKEN at the chat server DOMAIN on 127.0.0.1:PORT, with the
// program's own chat session and its folders in HOME, and writes a line to stdout when it is
// online ("online") and whenever the count of PEER_NODE's messages waiting for a window changes
// ("queued N"). It runs until it is killed; a minute at most.

#include "app/chat_session_adapter.h"
#include "app/client.h"
#include "app/notify_session_adapter.h"
#include "app_test_support.h"
#include "chat/chat_window_views.h"
#include "config/config_impl.h"
#include "net/ssl_adapter.h"
#include "notify/notify_host.h"
#include "storage/user_account_store.h"

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 8) {
    return 2;
  }
  alarm(60);  // a child nobody kills must not outlive its test for long
  const std::filesystem::path home = argv[1];
  jwtalk::UseFreshFolders(home);
  net::SSLAdapter::SetExtraCaFile(argv[2]);
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  config.SetValue("main.host", argv[3]);
  config.SetValue("main.server", "127.0.0.1");
  config.SetValue("main.port", std::atoi(argv[4]));
  jwtalk::GetUserAccountStore().CreateTable((home / "data").string());

  jwtalk::ClientParts parts;
  parts.resolver = [](const std::string& host) { return std::vector<std::string>{host}; };
  parts.chat_session = [views =
                            std::make_shared<jwtalk::ChatWindowViews>()](jwtalk::Client& owner) {
    auto chat = std::make_unique<jwtalk::ChatSessionAdapter>(owner, *views);
    views->Attach(&chat->session());
    return chat;
  };
  parts.notify_session = [](jwtalk::Client& owner) {
    return std::make_unique<jwtalk::NotifySessionAdapter>(
        owner, [](jwtalk::NotifySession&, bool, std::function<void()>) { return nullptr; });
  };
  jwtalk::Client client(std::move(parts));
  client.Start(false, false, "");
  client.SetAccessToken(jwbase::SecretString(argv[6]));
  if (!client.CheckStart(argv[5])) {
    return 3;
  }
  const std::string peer = argv[7];
  bool online = false;
  size_t queued = 0;
  for (;;) {
    QCoreApplication::processEvents();
    if (!online && client.GetPumpState() == jwtalk::PUMP_ONLINE) {
      online = true;
      std::printf("online\n");
      std::fflush(stdout);
    }
    std::vector<jwtalk::Message> waiting;
    (void)client.TakePendingMessages(peer, waiting);
    if (waiting.size() != queued) {
      queued = waiting.size();
      std::printf("queued %zu\n", queued);
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
