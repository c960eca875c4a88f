#pragma once

#include "chat/chat_data.h"

#include <string>

namespace jwtalk {

class ChatEdit;

// The link of a recommendation line in the history view: a click puts the recommendation of
// the desktop program, with its download address, into the input editor at the cursor. The
// history view owns it; the editor is the chat window's and outlives the view's links.
struct ShowRecommendIM final : LinkBase {
  ShowRecommendIM(std::string label, ChatEdit& editor)
      : LinkBase(std::move(label)), input(editor) {}
  void Activate() override;
  ChatEdit& input;
};

}  // namespace jwtalk
