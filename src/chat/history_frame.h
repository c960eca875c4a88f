#pragma once

#include "chat/chat_views.h"

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class ChatSession;
class DataManager;

// The history window of the chat session's history opener: a framed top-level window with the
// skin "window_history", 300 × 500, closable, holding the contact's HistoryWindow drawn with the
// session's formats (none when null). `closed` runs as the last thing when the user closes it.
[[nodiscard]] std::unique_ptr<HistoryWindowView> CreateHistoryFrame(ChatSession* session,
                                                                    DataManager& data,
                                                                    const std::string& jid,
                                                                    std::function<void()> closed);

}  // namespace jwtalk
