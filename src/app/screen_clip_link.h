#pragma once

#include "app/client_seams.h"

#include <functional>
#include <memory>

namespace jwtalk {

class Client;

// The Client's screen-clip tool (the clip hot key opens it): the chat layer's ClipScreen, which
// puts a confirmed crop on the clipboard for a chat window to paste.
[[nodiscard]] std::unique_ptr<ScreenClipPort> MakeScreenClip(Client& client,
                                                             std::function<void()> closed);

}  // namespace jwtalk
