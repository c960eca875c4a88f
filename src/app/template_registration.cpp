/*
 * Registers the template modifiers through function statics, so repeated calls return the first
 * result.
 */
#include "app/template_registration.h"

#include "feed/template_modifiers.h"

namespace jwtalk {

bool RegisterTemplateModifiers() {
  static const TextEscapers escapers;
  static const bool registered = RegisterTextEscapers(escapers);
  return registered;
}

}  // namespace jwtalk
