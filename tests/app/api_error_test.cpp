/*
 * Feeds reply texts to the error check and compares both its answer and the codes it hands to the
 * callback.
 */
#include "app/api_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CheckApiError, OnlyAnErrorObjectWithANonZeroCodeCountsAndIsReported) {
  struct Case {
    const char* text;
    bool error;
  };
  const Case cases[] = {
      {R"({"error":{"message":"expired","type":"OAuthException","code":190}})", true},
      {R"({"error":"expired"})", false},
      {R"({"error":{"code":0}})", false},
      {R"({"error":{"message":"no code"}})", false},
      {R"({"data":[]})", false},
      {"not json", false},
      {"", false},
      {"[1,2]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int> reported;
    EXPECT_EQ(jwtalk::CheckApiError(c.text, [&](int code) { reported.push_back(code); }), c.error);
    // The one accepted row carries code 190, so the callback must have run exactly once with it; a
    // rejected row must leave the list empty, so reporting the 0 of {"code":0} fails here too.
    EXPECT_EQ(reported, c.error ? std::vector<int>{190} : std::vector<int>{});
  }
  // A reply nested too deep for the reader is no error reply; nothing is thrown.
  EXPECT_FALSE(jwtalk::CheckApiError("{\"error\":" + std::string(2000, '['), {}));
}

}  // namespace
