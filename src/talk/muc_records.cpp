/*
 * Joins a bare JID and a resource with one slash; neither part is checked, so an empty resource
 * still leaves the slash.
 */
#include "talk/muc_records.h"

namespace jwtalk {

std::string JoinJidResource(const std::string& bare_jid, const std::string& resource) {
  return bare_jid + "/" + resource;
}

}  // namespace jwtalk
