#include "app/ticket_redirect.h"

#include "app/site_operations.h"
#include "base/hex_digest.h"

namespace jwtalk {
namespace {

// The ticket before its third "$". The first search starts at index 1 and each later one just
// after the previous hit; a search that finds nothing makes the next start at 0 again, and
// when the last one finds nothing the whole ticket is the prefix.
std::string TicketPrefix(const std::string& ticket) {
  std::string::size_type start = 1;
  std::string::size_type hit = std::string::npos;
  for (int search = 0; search < 3; ++search) {
    hit = ticket.find('$', start);
    start = hit == std::string::npos ? 0 : hit + 1;
  }
  return ticket.substr(0, hit);
}

std::string EncodeTarget(const std::string& target) {
  const auto fragment = target.rfind('#');
  if (fragment == std::string::npos) {
    return UrlEncodeForm(target);
  }
  return UrlEncodeForm(std::string_view(target).substr(0, fragment)) + target.substr(fragment);
}

}  // namespace

std::string MakeTicketRedirect(const std::string& target, const std::string& ticket,
                               int32_t server_time, const std::string& gadget_host) {
  const std::string time = std::to_string(server_time);
  const std::string digest = jwbase::HexDigest(jwbase::DigestKind::kMd5, ticket + "#" + time);
  return gadget_host + "/redirects?i=" + time + "&t=" + TicketPrefix(ticket) + "&m=" + digest +
         "&u=" + EncodeTarget(target);
}

}  // namespace jwtalk
