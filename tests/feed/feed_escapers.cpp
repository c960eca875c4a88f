/*
 * Function-local statics create the escapers and then register them, on the first call.
 */
#include "feed_escapers.h"

#include <gtest/gtest.h>

namespace jwtalk {

const TextEscapers& TestEscapers() {
  static const TextEscapers escapers;
  static const bool registered = RegisterTextEscapers(escapers);
  EXPECT_TRUE(registered);
  return escapers;
}

}  // namespace jwtalk
