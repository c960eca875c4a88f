#pragma once

#include "app/client_seams.h"

#include <memory>

namespace jwtalk {

class Client;

// The Client's list of the user's own applications: the application centre's downloader, whose
// pages open through the Client.
[[nodiscard]] std::unique_ptr<AppListPort> MakeAppList(Client& client);

}  // namespace jwtalk
