/*
 * Runs ParseCommandLine over a table of argument lists and checks background, com_start and
 * login_id of each result.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

TEST(ParseCommandLine, ReadsTheSwitchesInOrderAndTakesTheArgumentAfterComAsTheId) {
  struct Case {
    std::vector<std::string> args;
    bool background;
    bool com_start;
    const char* login_id;
  };
  // The argument after -com becomes the id even when it looks like a switch: {"-com",
  // "-background"} gives the id "-background" and leaves background false. With two -com the later
  // id, "2", stays. Case counts, so "-Background" sets nothing.
  const Case cases[] = {
      {{}, false, false, ""},
      {{"-background"}, true, false, ""},
      {{"/background"}, true, false, ""},
      {{"-com"}, false, true, ""},
      {{"-com", "-background"}, false, true, "-background"},
      {{"-background", "-com", "4711"}, true, true, "4711"},
      {{"--log", "-log", "/log", "--no-instance-check", "-Embedding", "-report", "/report"},
       false,
       false,
       ""},
      {{"--crash", "-Background", "background", "x"}, false, false, ""},
      {{"-com", "1", "-com", "2"}, false, true, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const StartupOptions options = ParseCommandLine(c.args);
    EXPECT_EQ(options.background, c.background);
    EXPECT_EQ(options.com_start, c.com_start);
    EXPECT_EQ(options.login_id, c.login_id);
  }
}

}  // namespace
}  // namespace jwtalk
