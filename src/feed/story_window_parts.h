#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace jwtalk {

// Whether the key closes a story window or a share dialog: Escape with any modifiers, W with
// Ctrl held, C with Alt held.
[[nodiscard]] bool IsClosingKey(const QKeyEvent& event);

// Closes `window` for a closing key: at once when the application setting `no_prompt_key` is
// true, else after the user confirms "Do you want to close the current window?" (whose "Don't
// ask me again" stores the answer there). Answers whether the key was a closing key; `close`
// runs after the prompt has gone.
bool CloseOnClosingKey(QWidget& window, const QKeyEvent& event, const char* no_prompt_key,
                       const std::function<void()>& close);

}  // namespace jwtalk
