// The stopwatch and the status-line wrap the windows share.

#include "mainwnd/scoped_timer.h"
#include "mainwnd/text_wrap.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

TEST(ScopedTimer, ReportsNameAndTwoDecimalsAndRestartsUnderANewName) {
  std::chrono::steady_clock::time_point now{};
  // The timer reads the time through this lambda, so now is declared first and outlives it; the
  // test moves time by adding to now.
  ScopedTimer timer("logout-time", /*report=*/false, [&] { return now; });
  now += 12500us;
  EXPECT_EQ(timer.ReportText(), "logout-time 12.50 ms");
  timer.Restart();
  EXPECT_EQ(timer.ReportText(), "logout-time 0.00 ms");
  now += 3ms;
  // The 3 ms before this restart are dropped, so only the 1 ms after it is reported.
  timer.Restart("quit-time");
  now += 1ms;
  EXPECT_EQ(timer.ReportText(), "quit-time 1.00 ms");
}

TEST(WrapTextLines, CutsEveryThirtyUnits) {
  const std::string thirty(30, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string wrapped;
  };
  // A break comes only when more text follows, so 30 units stay on one line. A line feed turns
  // into two blanks: after 29 letters the first fills unit 30 and the second opens the next line.
  const Case cases[] = {
      {"empty", "", ""},
      {"31 units", thirty + "b", thirty + "\nb"},
      {"exactly 30", thirty, thirty},
      {"60", thirty + thirty, thirty + "\n" + thirty},
      {"a line feed counts two", std::string(29, 'a') + "\nb", std::string(29, 'a') + " \n b"},
      {"entities decoded first", "&lt;" + std::string(29, 'a') + "b",
       "<" + std::string(29, 'a') + "\nb"},
      {"an emoji at the cut moves whole", std::string(29, 'a') + "\xF0\x9F\x98\x80" + "b",
       std::string(29, 'a') + "\n\xF0\x9F\x98\x80" + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WrapTextLines(c.text), c.wrapped);
  }
}

}  // namespace
}  // namespace jwtalk
