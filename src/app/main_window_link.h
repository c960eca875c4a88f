#pragma once

#include "app/client_seams.h"

#include <functional>
#include <memory>

namespace jwtalk {

class MainWndClient;

// Gives the Client its main window and its settings window: the windows of src/mainwnd,
// driven through the Client's ports, and the Client seen by them through MainWndClient.
void AddMainWindow(ClientParts& parts);

// The Client as the windows of src/mainwnd see it.
[[nodiscard]] std::unique_ptr<MainWndClient> MakeWindowClient(Client& client);

// The settings window of src/mainwnd over `client`, on `page`; `closed` runs at each of its
// closes (ClientParts::config_window).
[[nodiscard]] std::unique_ptr<ConfigWindowPort> MakeConfigWindow(Client& client, int page,
                                                                 std::function<void()> closed);

}  // namespace jwtalk
