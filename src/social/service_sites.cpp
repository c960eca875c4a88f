/*
 * Keeps the process's single ServiceSites object, built on the first Instance call.
 */
#include "social/service_sites.h"

namespace kerv {

ServiceSites& ServiceSites::Instance() {
  static ServiceSites sites;
  return sites;
}

}  // namespace kerv
