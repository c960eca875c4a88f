/*
 * Creates the windows a session asks for: chat windows, history windows and a simple prompt. The
 * session must be set before either kind of window is created. A chat window gets its size through
 * the shared dock manager, so the pane size is set there before the window is built.
 */
#include "chat/chat_window_views.h"

#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/history_frame.h"
#include "config/user_config_manager.h"
#include "ctrls/prompt.h"

#include <QGuiApplication>
#include <QScreen>

#include <cassert>

namespace jwtalk {

ChatWindowViews::~ChatWindowViews() = default;

std::unique_ptr<ChatWindowView> ChatWindowViews::CreateChatWindow(Conversation& c) {
  assert(session_ != nullptr);
  // New dock windows give their pane the user's preferred size, else one from the screen.
  UserConfigManager& config = session_->client().GetUserConfig();
  int width = 0;
  int height = 0;
  (void)config.GetUserValue("chat.prefer-width", width);
  (void)config.GetUserValue("chat.prefer-height", height);
  // One side below 40 discards both: a saved 900 by 30 is replaced as a whole by the size worked
  // out from the screen.
  if (width < 40 || height < 40) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize preferred = ChatWindow::PreferredSizeFor(
        screen != nullptr ? screen->availableGeometry().size() : QSize(1560, 0));
    width = preferred.width();
    height = preferred.height();
  }
  // The floor applies to saved sizes too: 300 by 600 becomes 502 by 600.
  manager_.SetPaneSize(QSize(std::max(width, 502), std::max(height, 472)));
  return std::make_unique<ChatWindow>(*session_, c, manager_);
}

// The passed messages are not used; the frame is given the data manager and the JID instead.
std::unique_ptr<HistoryWindowView> ChatWindowViews::CreateHistoryWindow(
    const std::string& jid, const std::vector<Message>& /*messages*/,
    std::function<void()> closed) {
  assert(session_ != nullptr);
  return CreateHistoryFrame(session_, session_->client().GetDataManager(), jid,
                            std::move(closed));
}

void ChatWindowViews::ShowPromptOK(const std::string& text) {
  (void)ctrls::ShowPromptOK(nullptr, QString::fromStdString(text));
}

}  // namespace jwtalk
