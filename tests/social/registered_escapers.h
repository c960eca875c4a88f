#pragma once

#include "feed/template_modifiers.h"
#include <gtest/gtest.h>

namespace jwtalk {

// The template modifiers, registered once for the whole test program (the engine refuses a
// second registration of a name).
inline void EnsureEscapers() {
  static const TextEscapers escapers;
  static const bool registered = RegisterTextEscapers(escapers);
  ASSERT_TRUE(registered);
}

}  // namespace jwtalk
