#pragma once

#include "chat/chat_dock_window.h"
#include "chat/chat_views.h"

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

class ChatSession;

// The chat windows of a chat session: one ChatWindow per conversation, shown in dock windows,
// the framed history windows and the session's prompts. Attach the session before it makes
// its first window. UI thread.
class ChatWindowViews final : public ChatViews {
 public:
  ChatWindowViews() = default;
  ~ChatWindowViews() override;

  void Attach(ChatSession* session) { session_ = session; }

  [[nodiscard]] std::unique_ptr<ChatWindowView> CreateChatWindow(Conversation& c) override;
  [[nodiscard]] std::unique_ptr<HistoryWindowView> CreateHistoryWindow(
      const std::string& jid, const std::vector<Message>& messages,
      std::function<void()> closed) override;
  void ShowPromptOK(const std::string& text) override;

  [[nodiscard]] ChatWndManager& manager() { return manager_; }

 private:
  ChatSession* session_ = nullptr;
  ChatWndManager manager_;
};

}  // namespace jwtalk
