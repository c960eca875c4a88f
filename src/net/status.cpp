/*
 * Merges a new presence into the one held, saving the capability fields first because the
 * whole-object assignment overwrites them.
 */
#include "net/status.h"

namespace net {

void Status::UpdateFrom(const Status& update) {
  const bool known_capabilities = capabilities_present;
  const bool known_voice = voice;
  std::string known_version = client_version;
  *this = update;
  if (!update.capabilities_present) {
    capabilities_present = known_capabilities;
    voice = known_voice;
    client_version = std::move(known_version);
    share = true;
  }
}

}  // namespace net
