/*
 * Runs the client program: it sets up Qt and the shutdown hooks, hands AppMain the factories for
 * the client and its update, and clears up after it returns. The factories are callbacks, so the
 * client comes into being inside AppMain, while the hooks are installed before it. Both sides
 * share the local client pointer, which is null whenever there is nothing to save.
 */
#include "app/app_list_link.h"
#include "app/app_startup.h"
#include "app/chat_session_adapter.h"
#include "app/client.h"
#include "app/feed_session_adapter.h"
#include "app/instance_window.h"
#include "app/main_window_link.h"
#include "app/notify_session_adapter.h"
#include "app/pending_update.h"
#include "app/screen_clip_link.h"
#include "app/termination_signal.h"
#include "chat/chat_window_views.h"

#include <QApplication>
#include <QSessionManager>

#include <memory>

// The client program: start-up, the Client, the event loop, shutdown. SIGTERM and the end of
// the desktop session save what quitting saves, without asking, before the loop ends.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  jwtalk::Client* client = nullptr;
  auto save_for_shutdown = [&client] {
    if (client != nullptr) {
      client->SaveForShutdown();
    }
  };
  // Built after the QApplication, whose event loop its notifier needs, and so destroyed before it.
  const jwtalk::TerminationSignal termination(save_for_shutdown);
  QObject::connect(&app, &QGuiApplication::commitDataRequest,
                   [&](QSessionManager&) { save_for_shutdown(); });

  jwtalk::AppMainParts parts;
  parts.make_client = [&client]() -> std::unique_ptr<jwtalk::AppClient> {
    jwtalk::ClientParts client_parts;
    // The closure shares ownership of the views because the adapter is given only a reference to
    // them; Attach has to wait until the adapter has made its session.
    client_parts.chat_session = [views = std::make_shared<jwtalk::ChatWindowViews>()](
                                    jwtalk::Client& owner) {
      auto chat = std::make_unique<jwtalk::ChatSessionAdapter>(owner, *views);
      views->Attach(&chat->session());
      return chat;
    };
    client_parts.notify_session = jwtalk::MakeNotifySession;
    client_parts.feed_session = jwtalk::MakeFeedSession;
    client_parts.instance_window = jwtalk::MakeInstanceWindow;
    client_parts.app_list = jwtalk::MakeAppList;
    client_parts.screen_clip = jwtalk::MakeScreenClip;
    jwtalk::AddMainWindow(client_parts);
    auto made = std::make_unique<jwtalk::Client>(std::move(client_parts));
    // Ownership leaves with the return value, so this plain pointer is the hooks' only way to the
    // client.
    client = made.get();
    return made;
  };
  parts.make_update = jwtalk::MakePendingUpdate;
  jwtalk::AppMain(parts);
  // The hooks outlive AppMain; with null here, a late request saves nothing instead of reaching a
  // destroyed client.
  client = nullptr;
  return 0;
}
