#pragma once

#include "net/status.h"

#include <json/value.h>

#include <vector>

namespace kerv {

// The presence of the signed-in user and every friend as the service reports it, one record a
// row of `rows` (the "data" of the friends' status query).
[[nodiscard]] std::vector<net::Status> ReadFriendsStatus(const Json::Value& rows);

// Runs the friends' status query on the calling thread (never the UI thread).
[[nodiscard]] std::vector<net::Status> RequestFriendsStatus();

}  // namespace kerv
