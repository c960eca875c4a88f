#pragma once

#include "app/client_seams.h"

namespace jwtalk {

// Gives the Client its main window: the window of src/mainwnd, driven through the Client's
// main-window port, and the Client seen by the window through MainWndClient.
void AddMainWindow(ClientParts& parts);

}  // namespace jwtalk
