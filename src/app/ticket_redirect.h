#pragma once

#include <cstdint>
#include <string>

namespace jwtalk {

// The redirect address of the gadget host (scheme and host, say "https://gadget.example")
// that signs the user in to the web site with the session ticket and goes on to `target`:
// "/redirects?i=" time "&t=" the ticket up to its third "$" "&m=" MD5 of ticket "#" time
// "&u=" the form-encoded target (a "#" fragment stays as it is). `server_time` is the
// service's clock in seconds.
[[nodiscard]] std::string MakeTicketRedirect(const std::string& target, const std::string& ticket,
                                             int32_t server_time, const std::string& gadget_host);

}  // namespace jwtalk
